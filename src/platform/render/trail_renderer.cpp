/*
 * Keeps a list of timed positions that follows the object.
 */
#include "platform/render/render.h"

void TrailRenderer::LateUpdate() {
  double now = engine().time().timeAsDouble;
  // Runs before the emitting check, so old points still expire afterwards.
  std::erase_if(points_, [&](const TrailPoint& p) { return now - p.born > time; });
  if (!emitting) return;
  Vector3 at = transform().position();
  if (points_.empty() || Vector3::Distance(at, points_.back().position) >= minVertexDistance)
    points_.push_back({at, now});
}
