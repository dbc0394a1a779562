#pragma once
// Centring a point or an item of a scroll view's content in its visible area, at once or with an
// eased move on unscaled time (the move runs as a routine of the scroll view).

#include "platform/core/math.h"
#include "platform/core/routine.h"

class RectTransform;
class ScrollRect;

struct ScrollViewFocus {
  // The normalized position that puts `focusPoint` (content space, from its lower-left corner)
  // in the middle of the visible area, as far as the content allows.
  static Vector2 CalculateFocusedScrollPosition(const ScrollRect& scrollView, Vector2 focusPoint);
  static Vector2 CalculateFocusedScrollPosition(const ScrollRect& scrollView,
                                                const RectTransform& item);
  static void FocusAtPoint(ScrollRect& scrollView, Vector2 focusPoint);  // at once
  static void FocusOnItem(ScrollRect& scrollView, const RectTransform& item);
  // Eased moves: t grows by speed x unscaled frame time (speed 5: 0.2 s); the last step lands
  // exactly on the target. Starting one stops the scroll view's previous move.
  static RoutineHandle LerpToScrollPosition(ScrollRect& scrollView, Vector2 target, float speed);
  static RoutineHandle FocusAtPointAnimated(ScrollRect& scrollView, Vector2 focusPoint,
                                            float speed);
  static RoutineHandle FocusOnItemAnimated(ScrollRect& scrollView, const RectTransform* item,
                                           float speed);  // a missing item: nothing
  static Vector2 ItemFocusPoint(const RectTransform& content, const RectTransform& item);
};
