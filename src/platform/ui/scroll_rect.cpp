/*
 * Moves a content rectangle behind a viewport by drag, coasting, spring-back or a normalized
 * position. The work is done in the viewport's local space: UpdateBounds measures both rectangles,
 * CalculateOffset tells how far the content must go back, and SetContentAnchoredPosition applies a
 * move and measures again. Drag events place the content directly, while LateUpdate derives
 * velocity from that movement and, once the drag is over, continues it. LateUpdate also compares
 * with the previous frame to decide whether to raise the change event.
 */
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {
float& At(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// How far content dragged past the edge by `overStretch` actually moves: less and less the
// further it goes, never more than the view size.
float RubberDelta(float overStretch, float viewSize) {
  if (!(viewSize > 0)) return 0;
  // For a view of 200, an overshoot of 100 gives (1 - 1 / 1.275) * 200, about 43. The sign of the
  // input is kept.
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize *
         Mathf::Sign(overStretch);
}
}  // namespace

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return &UiRect(gameObject());
}

void ScrollRect::UpdateBounds() const {
  RectTransform* view = View();
  Rect vr = view->rect();
  viewBounds_ = {vr.min(), vr.max()};
  RectTransform* c = content.get();
  if (!c) {
    contentBounds_ = {};
    return;
  }
  // The content's corners in the viewport's space.
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  for (auto& w : corners) {
    Vector2 p;
    // A viewport that cannot be mapped to, such as one scaled to 0, makes the content count as
    // exactly view-sized, so there is nothing to scroll or correct.
    if (!view->ScreenToLocal({w.x, w.y}, p)) {
      contentBounds_ = viewBounds_;
      return;
    }
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  // Content smaller than the view counts as view-sized, placed by its pivot, so a short list
  // rests where its pivot puts it instead of rattling between the edges.
  Vector2 excess = viewBounds_.size() - b.size();
  Vector2 pivot = c->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    // A view over -150..150 and content over 50..150 with pivot 1 leave an excess of 200. All of
    // it goes below, and the content counts as -150..150.
    if (At(excess, axis) <= 0) continue;
    At(b.min, axis) -= At(excess, axis) * At(pivot, axis);
    At(b.max, axis) += At(excess, axis) * (1 - At(pivot, axis));
  }
  contentBounds_ = b;
}

// Answers for a move by delta that has not been made: the result is the correction to add so that
// no gap shows at an edge. With the view at 0..100 and content at 0..300, a delta of 20 gives -20.
// It reads the stored bounds, so UpdateBounds must have run for the current position. Gaps up to
// 0.001 are ignored, and an axis that is switched off gets no correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 min = contentBounds_.min + delta, max = contentBounds_.max + delta;
  if (horizontal) {
    float minOffset = viewBounds_.min.x - min.x;  // < 0: the left edge is inside the view
    float maxOffset = viewBounds_.max.x - max.x;  // > 0: the right edge is inside the view
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    float minOffset = viewBounds_.min.y - min.y;
    float maxOffset = viewBounds_.max.y - max.y;
    // Lists read from the top: a gap there is fixed before one at the bottom.
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 cur = c->anchoredPosition();
  // A locked axis keeps its present coordinate, whatever the drag or the motion asked for.
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  c->SetAnchoredPosition(p);
  UpdateBounds();
}

// ---- normalized position -----------------------------------------------------------------------

Vector2 ScrollRect::normalizedPosition() const {
  UpdateBounds();
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    // The length that can be scrolled. With the view at 0..100 and content at -50..250 it is 200,
    // and the position is 50 / 200 = 0.25.
    float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
    if (hidden <= 0.001f) {
      At(out, axis) = At(viewBounds_.min, axis) > At(contentBounds_.min, axis) ? 1.0f : 0.0f;
    } else {
      At(out, axis) = (At(viewBounds_.min, axis) - At(contentBounds_.min, axis)) / hidden;
    }
  }
  return out;
}

void ScrollRect::SetNormalized(float v, int axis) {
  RectTransform* c = content.get();
  if (!c || std::isnan(v)) return;
  UpdateBounds();
  float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
  // The inverse of normalizedPosition: 0.25 of a hidden 200 puts the content's lower edge 50 below
  // the view's. The value is not clamped, so one outside 0..1 places the content beyond an edge.
  float targetMin = At(viewBounds_.min, axis) - v * hidden;
  Vector2 pos = c->anchoredPosition();
  float next = At(pos, axis) + targetMin - At(contentBounds_.min, axis);
  if (std::fabs(next - At(pos, axis)) > 0.01f) {
    At(pos, axis) = next;
    c->SetAnchoredPosition(pos);
    At(velocity, axis) = 0;
    UpdateBounds();
  }
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
  SetNormalized(v.x, 0);
  SetNormalized(v.y, 1);
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  SetNormalized(v, 0);
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
  SetNormalized(v, 1);
}

// ---- dragging ----------------------------------------------------------------------------------

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
  // A press halts a coasting list even if no drag follows.
  velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  UpdateBounds();
  // From the press, not from where the threshold was passed: the content stays under the finger.
  if (!View()->ScreenToLocal(e.pressPosition, pointerStart_)) return;
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled() || !content) return;
  Vector2 cursor;
  if (!View()->ScreenToLocal(e.position, cursor)) return;
  UpdateBounds();
  // Measured from the start of the drag each time, not added up from event to event, so the rubber
  // effect and rounding do not accumulate.
  Vector2 position = contentStart_ + (cursor - pointerStart_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  // This puts the content back at the edge. The elastic case below then lets it out again by the
  // damped distance: pulled 100 too far in a view of 200, it ends about 43 beyond.
  position += offset;
  if (movementType == MovementType::Elastic) {
    for (int axis = 0; axis < 2; ++axis)
      if (At(offset, axis) != 0)
        At(position, axis) -= RubberDelta(At(offset, axis), At(viewBounds_.size(), axis));
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
}

void ScrollRect::OnDisable() {
  // A drag flag left on would keep LateUpdate from coasting or springing back once the component
  // is enabled again.
  dragging_ = false;
  velocity = {};
}

// ---- motion ------------------------------------------------------------------------------------

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  float dt = time().unscaledDeltaTime;
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (!(offset == Vector2{}) || !(velocity == Vector2{}))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      // Decided per axis: one axis can spring back while the other still coasts. Over an elastic
      // edge the spring takes precedence over inertia.
      if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
        float speed = At(velocity, axis);
        // Keeps the smoothing time above zero when elasticity is set to 0 or less.
        float smooth = std::max(elasticity, 1e-4f);
        At(position, axis) = Mathf::SmoothDamp(
            At(position, axis), At(position, axis) + At(offset, axis), speed, smooth, dt);
        if (std::fabs(speed) < 1) speed = 0;
        At(velocity, axis) = speed;
      } else if (inertia) {
        // The power of dt makes the decay independent of the frame rate: at a rate of 0.135, two
        // steps of half a second keep about 0.367 each, together the same 0.135 as one full
        // second. Speeds below 1 end at once instead of creeping on.
        At(velocity, axis) *= std::pow(Mathf::Clamp01(decelerationRate), dt);
        if (std::fabs(At(velocity, axis)) < 1) At(velocity, axis) = 0;
        At(position, axis) += At(velocity, axis) * dt;
      } else {
        At(velocity, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // The correction is worked out for the proposed position before it is applied, so a hard
      // edge is not overshot even for a frame.
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    // The previous position dates from the last LateUpdate, so this covers every drag event since
    // then.
    Vector2 fresh = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends rather than replaces, which evens out jerky input: at dt 0.02 a fifth of the new
    // speed is taken.
    velocity = Vector2::Lerp(velocity, fresh, dt * 10);
  }
  // A resized view or content counts as a change too, even when the anchored position is the same.
  bool changed = !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
                 !(c->anchoredPosition() == prevPosition_);
  // Stored before the event is raised, so a move made by a handler is noticed in the next frame.
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
  prevPosition_ = c->anchoredPosition();
  // The first frame only records where things are: nothing has moved yet.
  if (changed && primed_) onValueChanged.Raise(normalizedPosition());
  primed_ = true;
}
