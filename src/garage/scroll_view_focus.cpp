/*
 * Works out the normalized scroll position that centres a point or an item, then applies it at
 * once or over several frames. An item is first reduced to a point in content space, so both kinds
 * of target share one calculation. The animated calls fix their target when they start and hand it
 * to a routine whose handle is kept per scroll view.
 */
#include "garage/scroll_view_focus.h"

#include <algorithm>
#include <map>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace {

// One running move per scroll view: a new focus replaces the old one instead of fighting it.
std::map<uint32_t, RoutineHandle>& Moves() {
  static std::map<uint32_t, RoutineHandle> moves;
  return moves;
}

// Eases out along 1 - (1 - t)^2, so half the time covers three quarters of the way: t = 0.5 gives
// k = 0.75. The first pass adds no time and so writes the start position.
Routine Lerp(ScrollRect* view, Vector2 target, float speed) {
  const Vector2 start = view->normalizedPosition();
  float t = 0;
  bool first = true;
  while (true) {
    if (!first) t += speed * view->time().unscaledDeltaTime;
    first = false;
    if (t >= 1) {
      view->SetNormalizedPosition(target);
      co_return;
    }
    const float k = 1 - (1 - t) * (1 - t);
    view->SetNormalizedPosition(start + (target - start) * k);
    co_await NextFrame();
  }
}

}  // namespace

Vector2 ScrollViewFocus::CalculateFocusedScrollPosition(const ScrollRect& scrollView,
                                                        Vector2 focusPoint) {
  Vector2 result = scrollView.normalizedPosition();
  const RectTransform* content = scrollView.content.get();
  if (!content) return result;
  const Vector3 scale = content->transform().localScale();
  const Vector2 s{content->size().x * scale.x, content->size().y * scale.y};
  const RectTransform* parent = content->parentRectTransform();
  const Vector2 v = parent ? parent->size() : Vector2{};
  // An axis that is switched off or whose content fits keeps its present value; the size test also
  // keeps the divisor above zero. Content 1000 wide in a 400 view with the point at 500 gives (500
  // - 200) / 600 = 0.5, while a point at 100 goes negative and is clamped to 0.
  if (scrollView.horizontal && s.x > v.x)
    result.x = std::clamp((focusPoint.x * scale.x - v.x * 0.5f) / (s.x - v.x), 0.0f, 1.0f);
  if (scrollView.vertical && s.y > v.y)
    result.y = std::clamp((focusPoint.y * scale.y - v.y * 0.5f) / (s.y - v.y), 0.0f, 1.0f);
  return result;
}

Vector2 ScrollViewFocus::ItemFocusPoint(const RectTransform& content, const RectTransform& item) {
  const Rect r = item.rect();
  const Vector3 world =
      item.transform().TransformPoint(Vector3{r.x + 0.5f * r.width, r.y + 0.5f * r.height, 0});
  const Vector3 local = content.transform().InverseTransformPoint(world);
  const Vector2 size = content.size(), pivot = content.pivot();
  // The local point is measured from the content's pivot; adding size times pivot moves the origin
  // to the lower-left corner. With width 1000 and pivot 0.5, a local x of -300 becomes 200.
  return Vector2{local.x + size.x * pivot.x, local.y + size.y * pivot.y};
}

Vector2 ScrollViewFocus::CalculateFocusedScrollPosition(const ScrollRect& scrollView,
                                                        const RectTransform& item) {
  const RectTransform* content = scrollView.content.get();
  if (!content) return scrollView.normalizedPosition();
  return CalculateFocusedScrollPosition(scrollView, ItemFocusPoint(*content, item));
}

void ScrollViewFocus::FocusAtPoint(ScrollRect& scrollView, Vector2 focusPoint) {
  scrollView.SetNormalizedPosition(CalculateFocusedScrollPosition(scrollView, focusPoint));
}

void ScrollViewFocus::FocusOnItem(ScrollRect& scrollView, const RectTransform& item) {
  scrollView.SetNormalizedPosition(CalculateFocusedScrollPosition(scrollView, item));
}

RoutineHandle ScrollViewFocus::LerpToScrollPosition(ScrollRect& scrollView, Vector2 target,
                                                    float speed) {
  // The first use for a view creates an empty handle. The reference stays valid while other views
  // add entries, so assigning through it updates the map.
  RoutineHandle& running = Moves()[scrollView.id().index];
  scrollView.StopRoutine(running);
  scrollView.StopMovement();
  running = scrollView.StartRoutine(Lerp(&scrollView, target, speed));
  return running;
}

RoutineHandle ScrollViewFocus::FocusAtPointAnimated(ScrollRect& scrollView, Vector2 focusPoint,
                                                    float speed) {
  return LerpToScrollPosition(scrollView, CalculateFocusedScrollPosition(scrollView, focusPoint),
                              speed);
}

RoutineHandle ScrollViewFocus::FocusOnItemAnimated(ScrollRect& scrollView,
                                                   const RectTransform* item, float speed) {
  if (!item) return {};
  return LerpToScrollPosition(scrollView, CalculateFocusedScrollPosition(scrollView, *item), speed);
}
