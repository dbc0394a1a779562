#pragma once
// The base of the garage's horizontal lists (cars, paints, decals, wheel sets) and of their item
// views: items reused in catalog order, the slide and staggered pop-in when a list is shown, the
// paging buttons and the focus move of the scroll view.

#include <functional>
#include <string>

#include "garage/garage_state.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/template.h"

class Button;
class GameObject;
class Image;
class PlayerModel;
class PupGarage;
class RectTransform;
class ScrollRect;
class Text;

class UIListView : public Component {
 public:
  // ---- scene values ---------------------------------------------------------------------------
  Template itemTemplate;           // one list item
  Ref<ScrollRect> uiScroll;        // the horizontal scroll view
  Ref<RectTransform> ListContent;  // the scroll content; its children are the items
  Ref<GameObject> animFreeCoin;    // switched off when the list is enabled
  Ref<Text> txtPrice;              // price of the item in focus
  Ref<Button> btnNext, btnPre;     // page forward and back
  Vector3 movePos;                 // slide made when the list is shown
  float itemWidth = 210;           // item spacing along the content
  float itemSpacing = 16;
  float timeMove = 0.15f;   // slide duration
  float timeWait = 0.05f;   // pause after the slide
  float timeShow = 0.15f;   // pop-in of one item
  float timeDelay = 0.05f;  // between two items
  // ---- state ----------------------------------------------------------------------------------
  Ref<PupGarage> uiGarage;         // the garage screen among the parents, found when created
  Vector3 rightPos;                // local position when created (the shown position)
  PlayerModel* _player = nullptr;  // the save record
  bool isShow = false;             // the slide has been made since the list was enabled
  int currentId = 0;               // id of the item in focus
  int _itemFocus = 0;              // list index of the item in focus, for paging
  int _stepCar = 5;                // items moved per page

  // ---- operations -----------------------------------------------------------------------------
  virtual void OnChangeGarageState(GarageState state) = 0;  // show and rebuild, or hide
  void AnimationShow(std::function<void()> onComplete);     // slide, then items one by one
  void OnNext();                                            // a page forward
  void OnPre();                                             // a page back
  void FocusItem(int index);                                // eased move to child `index`
  GameObject* ItemAt(int index);         // child `index` of the content, created when missing
  GameObject* ChildAt(int index) const;  // null when out of range
  void FitContent(int count);            // content as wide as `count` items

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;
  void OnEnable() override;
  void Update() override;  // paging buttons at the ends of the scroll

 protected:
  virtual int ItemCount() const = 0;  // entries of the catalog list shown
  void Hide();                        // the list's object off
  void Show();                        // the list's object on

 private:
  Routine ShowRoutine(std::function<void()> onComplete);
  RoutineHandle showing_;
};

class UIListViewItem : public Component {
 public:
  Ref<Image> imgBG;  // background
  Ref<Image> imgIcon;
  std::string bgNormal = "item_bg";  // background sprites
  std::string bgCurrent = "item_bg_current";
  Color colorNormal{0.16f, 0.17f, 0.21f, 1};  // background tints (the sprites may be missing)
  Color colorCurrent{0.85f, 0.5f, 0.08f, 1};
  Ref<GameObject> imgSelected, imgLock, imgUnlock;  // markers
  Ref<Text> txtInfo;                                // price or unlock condition under the name
  int currentId = 0;                                // the item's id
  PlayerModel* _player = nullptr;  // the save record, taken whenever the item is enabled

  void OnEnable() override;

 protected:
  void SetMarkers(bool owned, bool current);  // lock, unlock, selected and the background
};
