/*
 * Maps a value in a range to the anchors of a fill and a handle, and maps pointer positions back
 * to a value. Value changes go through Set, which cleans the number, stores it, moves the visuals
 * and then notifies. A press or drag is measured along the track as a fraction and enters by the
 * same route.
 */
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {
bool Reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
int AxisOf(SliderDirection d) {
  return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
float& At(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
}  // namespace

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) v = min_;
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = Mathf::Clamp(v, lo, hi);
  if (whole_) v = std::nearbyint(v);  // half to even, as Mathf rounds
  // Rounding can leave a fractional range; stay inside it.
  v = Mathf::Clamp(v, lo, hi);
  // An unchanged result stops here: no anchors are touched and no event is raised.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Raise(value_);
}

void Slider::SetValue(float v) {
  Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
  // Needed although Set may have done it: Set returns early for an unchanged value, yet its
  // fraction has moved. Value 5 in 0..10 sits at 0.5, but with the minimum at 4 it sits at 1/6.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  if (min_ == max_) return 0;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) t = 0;
  SetValue(Mathf::Lerp(min_, max_, t));
}

void Slider::UpdateVisuals() {
  int axis = AxisOf(direction);
  float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    // The present anchors are read first so that the cross axis keeps its own. Along the slider, a
    // fraction of 0.3 fills 0..0.3, or 0.7..1 when reversed.
    Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
    if (Reversed(direction)) {
      At(lo, axis) = 1 - t;
      At(hi, axis) = 1;
    } else {
      At(lo, axis) = 0;
      At(hi, axis) = t;
    }
    fill->SetAnchors(lo, hi);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
    float at = Reversed(direction) ? 1 - t : t;
    At(lo, axis) = at;
    At(hi, axis) = at;
    handle->SetAnchors(lo, hi);
  }
}

void Slider::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

void Slider::UpdateDrag(Vector2 screen) {
  // The handle moves inside its parent, so that parent is the track to measure against.
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = h->parentRectTransform();
  if (!area)
    if (RectTransform* f = fillRect.get()) area = f->parentRectTransform();
  // Without a handle or fill that has a parent rect, the slider's own rectangle serves as the
  // track.
  if (!area) area = &UiRect(gameObject());
  Vector2 local;
  if (!area->ScreenToLocal(screen, local)) return;
  Rect r = area->rect();
  int axis = AxisOf(direction);
  float length = axis == 0 ? r.width : r.height;
  // Written so that a NaN length is turned away along with zero, before the division.
  if (!(length > 0)) return;
  // Local x starts at the pivot, not at the edge, hence the subtraction. On a track spanning
  // -100..100, local 50 gives 150 / 200 = 0.75, which a reversed slider reads as 0.25.
  float t = Mathf::Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / length);
  SetNormalizedValue(Reversed(direction) ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  // The value jumps to the pressed spot at once, without waiting for a drag.
  if (isActiveAndEnabled() && IsInteractable()) UpdateDrag(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
  // Lets the handle follow from the first pixel, as the press has already moved it under the
  // pointer.
  e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
  if (isActiveAndEnabled() && IsInteractable()) UpdateDrag(e.position);
}
