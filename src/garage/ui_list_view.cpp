/*
 * Gives the horizontal lists their shared layout, entry animation and paging. The children of
 * ListContent are the items, and their order is the index that creation, focus and pop-in all rely
 * on. Enabling the list parks it off its shown position and clears isShow; AnimationShow then
 * slides it in and pops the items up one after another. Paging moves _itemFocus within the bounds
 * of ItemCount and scrolls to that child.
 */
#include "garage/ui_list_view.h"

#include <cmath>

#include "garage/garage_util.h"
#include "garage/pup_garage.h"
#include "garage/scroll_view_focus.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

void UIListView::Awake() {
  rightPos = transform().localPosition();
  uiGarage = GetComponentInParent<PupGarage>();
}

void UIListView::OnEnable() {
  isShow = false;
  transform().SetLocalPosition(rightPos - movePos);
  if (animFreeCoin) animFreeCoin->SetActive(false);
}

// The scroll position runs from 0 at the left end to 1 at the right; the margin of 0.01 hides a
// button even when the scroll stops just short of its end.
void UIListView::Update() {
  if (!uiScroll) return;
  const float x = uiScroll->horizontalNormalizedPosition();
  SetShown(btnPre, !(x < 0.01f));
  SetShown(btnNext, !(x > 0.99f));
}

void UIListView::Hide() {
  gameObject().SetActive(false);
}
void UIListView::Show() {
  gameObject().SetActive(true);
}

GameObject* UIListView::ChildAt(int index) const {
  if (!ListContent || index < 0) return nullptr;
  Transform* t = ListContent->transform().GetChild(index);
  return t ? &t->gameObject() : nullptr;
}

// A new item is placed by its index but gets no sibling index, so ask for indexes in rising order
// from 0 without gaps to keep child order and position in step.
GameObject* UIListView::ItemAt(int index) {
  if (GameObject* existing = ChildAt(index)) return existing;
  if (!ListContent || !itemTemplate) return nullptr;
  GameObject* item = engine().Instantiate(itemTemplate, &ListContent->gameObject());
  RectTransform& rect = UiRect(*item);
  rect.SetAnchors({0, 0.5f}, {0, 0.5f});
  rect.SetPivot({0.5f, 0.5f});
  // The pivot is the item's centre, hence the added half width. With the default sizes item 0 is
  // centred at 16 + 105 = 121 and item 1 at 347.
  rect.SetAnchoredPosition(
      {itemSpacing + (itemWidth + itemSpacing) * static_cast<float>(index) + 0.5f * itemWidth, 0});
  return item;
}

void UIListView::FitContent(int count) {
  if (!ListContent) return;
  ListContent->SetAnchors({0, 0}, {0, 1});
  ListContent->SetPivot({0, 0.5f});
  // One gap more than there are items, so both ends have a margin: 5 items at the default sizes
  // need 16 + 226 * 5 = 1146.
  ListContent->SetSizeWithCurrentAnchors(
      RectAxis::Horizontal, itemSpacing + (itemWidth + itemSpacing) * static_cast<float>(count));
}

// A restart stops the running routine first, so two pop-ins never overlap; the callback of the
// stopped one is not called.
void UIListView::AnimationShow(std::function<void()> onComplete) {
  StopRoutine(showing_);
  showing_ = StartRoutine(ShowRoutine(std::move(onComplete)));
}

Routine UIListView::ShowRoutine(std::function<void()> onComplete) {
  if (!isShow) {
    const Vector3 from = transform().localPosition();
    const Vector3 to = from + movePos;
    Tweens(engine())
        .FromTo(
            [this](Vector3 p) {
              transform().SetLocalPosition({std::round(p.x), std::round(p.y), std::round(p.z)});
            },
            from, to, timeMove)
        .SetTarget(this)
        .SetUpdate(true);
    // The items wait for the slide and its pause, 0.2 seconds with the default times.
    co_await WaitForSecondsRealtime(timeMove + timeWait);
  }
  isShow = true;
  if (ListContent) {
    // The child count is read again on each pass, since items can be added or removed during the
    // waits.
    for (int i = 0; i < ListContent->transform().childCount(); ++i) {
      GameObject& item = ListContent->transform().GetChild(i)->gameObject();
      if (auto* group = item.GetComponent<CanvasGroup>())
        Tweens(engine())
            .FromTo([group](float a) { group->alpha = a; }, group->alpha, 1.0f, timeShow)
            .SetTarget(group)
            .SetEase(Ease::OutBack)
            .SetUpdate(true);
      Tweens(engine())
          .ScaleTo(item.transform(), Vector3::one(), timeShow)
          .SetEase(Ease::OutBack)
          .SetUpdate(true);
      co_await WaitForSecondsRealtime(timeDelay);
    }
  }
  // Called timeDelay after the last item began, so with the default times that item still has 0.1
  // seconds of its pop-in to run.
  if (onComplete) onComplete();
}

void UIListView::FocusItem(int index) {
  GameObject* child = ChildAt(index);
  if (!uiScroll || !child) return;
  ScrollViewFocus::FocusOnItemAnimated(*uiScroll, child->GetComponent<RectTransform>(), 5);
}

// Stops at the last item: with 12 items, focus 9 goes to 14 and is cut to 11. An empty list gives
// -1, for which ChildAt returns null and nothing scrolls.
void UIListView::OnNext() {
  _itemFocus += _stepCar;
  if (_itemFocus > ItemCount() - 1) _itemFocus = ItemCount() - 1;
  FocusItem(_itemFocus);
}

void UIListView::OnPre() {
  _itemFocus -= _stepCar;
  if (_itemFocus < 2) _itemFocus = 1;
  FocusItem(_itemFocus);
}

void UIListViewItem::OnEnable() {
  _player = GaragePlayer();
}

// Lock and selected are independent: an item that is previewed but not owned shows both, while the
// unlock marker needs an owned item that is not the current one.
void UIListViewItem::SetMarkers(bool owned, bool current) {
  SetShown(imgLock, !owned);
  SetShown(imgUnlock, owned && !current);
  SetShown(imgSelected, current);
  if (imgBG) {
    imgBG->sprite = current ? bgCurrent : bgNormal;
    imgBG->color = current ? colorCurrent : colorNormal;
  }
}
