/*
 * Averages busy time over a window of frames, then steps the scale down or up and starts a new
 * window.
 */
#include "frontend/scene_scale.h"

#include <algorithm>

namespace {
constexpr float kStepDown = 0.1f, kStepUp = 0.05f;
}

SceneScale::SceneScale(float start, bool coarse)
    : scale_(std::clamp(start, kMinRenderScale, 1.0f)), coarse_(coarse) {
  if (coarse_) scale_ = scale_ < 1 ? kMinRenderScale : 1;
}

bool SceneScale::AddFrame(double busySeconds, double budgetSeconds) {
  busySum_ += busySeconds;
  if (++frames_ < kFramesPerDecision) return false;
  const double mean = busySum_ / frames_;
  busySum_ = 0;
  frames_ = 0;
  const float before = scale_;
  // With a 16 ms budget the scale falls above 17.6 ms and rises below 10.56; the gap keeps it from
  // flapping.
  if (mean > budgetSeconds * 1.1)
    scale_ = coarse_ ? kMinRenderScale : std::max(kMinRenderScale, scale_ - kStepDown);
  else if (mean < budgetSeconds * 0.66)
    scale_ = coarse_ ? 1 : std::min(1.0f, scale_ + kStepUp);
  return scale_ != before;
}
