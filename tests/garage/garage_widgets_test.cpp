// The garage's small machinery on a bare engine: the showroom camera's drag turning, the scroll
// focus arithmetic and its eased move, and the list paging rules.

#include <gtest/gtest.h>

#include "garage/camera_free_look_garage.h"
#include "garage/scroll_view_focus.h"
#include "garage/ui_list_view.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace {

// Runs the widgets on an engine without the game's scenes, driving them by direct calls and
// counted frames, sixty to the second. CameraRig pairs the orbit camera with the component that
// turns it, ScrollRig puts content of a chosen width behind a view 400 wide, and FixedList gives
// the paging base class nothing but an item count. Each rig holds its engine next to raw pointers
// to the objects created in it, so those pointers are good only while the rig lives.
struct CameraRig {
  Engine engine;
  GarageOrbitCamera* orbit = nullptr;
  CameraFreeLookGarage* look = nullptr;
  CameraRig() {
    GameObject* obj = engine.CreateObject("GarageCamera");
    orbit = obj->AddComponent<GarageOrbitCamera>();
    look = obj->AddComponent<CameraFreeLookGarage>();
    look->cameraFreeLook = orbit;
  }
  PointerEventData Delta(float x) {
    PointerEventData e;
    e.delta = {x, 0};
    return e;
  }
};

}  // namespace

// The phases depend on each other: idle, drag, the moment after release, idle again. The end
// sequence must run out between 0.4 and 0.6 seconds after the release, which is why isDrag is
// checked on both sides of that span.
TEST(GarageCamera, IdleTurnsSlowlyADragTurnsFastAndKeepsItsRateForAMoment) {
  CameraRig rig;
  rig.engine.RunSeconds(2);
  EXPECT_NEAR(rig.orbit->xAxisValue, 2, 0.1);  // one degree a second

  for (int i = 0; i < 90; ++i) {  // 1.5 s of dragging right: x eases up to 1
    rig.look->OnDrag(rig.Delta(6));
    rig.engine.RunFrames(1);
  }
  EXPECT_TRUE(rig.look->isDrag);
  EXPECT_FLOAT_EQ(rig.look->xValue(), 1);
  EXPECT_FLOAT_EQ(rig.look->orbitX, 50);
  const float before = rig.orbit->xAxisValue;
  rig.look->OnEndDrag(rig.Delta(0));
  rig.engine.RunSeconds(0.4f);
  EXPECT_TRUE(rig.look->isDrag);
  // At 50 degrees a second, 0.4 seconds makes 20 degrees, give or take 1.5.
  EXPECT_NEAR(rig.orbit->xAxisValue - before, 0.4f * 50, 1.5f);  // still at the drag rate
  rig.engine.RunSeconds(0.2f);
  EXPECT_FALSE(rig.look->isDrag);
  const float idle = rig.orbit->xAxisValue;
  rig.engine.RunSeconds(1);
  EXPECT_NEAR(rig.orbit->xAxisValue - idle, 1, 0.1);
}

TEST(GarageCamera, LessThanOnePixelRightCountsAsLeftAndANewDragCancelsTheEnd) {
  CameraRig rig;
  rig.look->OnDrag(rig.Delta(0.5f));
  EXPECT_FLOAT_EQ(rig.look->x1, -1);
  rig.look->OnEndDrag(rig.Delta(0));
  rig.look->OnDrag(rig.Delta(3));  // caught again before the end sequence ran out
  EXPECT_FLOAT_EQ(rig.look->x1, 1);
  // A second is longer than the end sequence lasts, so if the earlier release were still pending,
  // isDrag would have dropped to false by now.
  rig.engine.RunSeconds(1);
  EXPECT_TRUE(rig.look->isDrag);
}

TEST(GarageCamera, TheDragSurfaceFindsTheCameraOrSaysSo) {
  Engine engine;
  GameObject* surface = CreateUiObject(engine, "UIDrag", nullptr);
  UIDragGarage* drag = surface->AddComponent<UIDragGarage>();
  PointerEventData e;
  e.delta = {4, 0};
  {
    // The capture lives only in this block, so it covers just the drag made without a camera.
    LogCapture log;
    drag->OnDrag(e);
    EXPECT_TRUE(log.Contains("freeLookGarage null"));
  }
  CameraRig rig;  // another engine: still none in this one
  GameObject* cam = engine.CreateObject("Cam");
  CameraFreeLookGarage* look = cam->AddComponent<CameraFreeLookGarage>();
  look->cameraFreeLook = cam->AddComponent<GarageOrbitCamera>();
  // The failed lookup must not stick: the same surface searches again and finds the camera added
  // since.
  drag->OnDrag(e);
  EXPECT_TRUE(look->isDrag);
}

// ---- scroll focus ------------------------------------------------------------------------------

namespace {

struct ScrollRig {
  Engine engine;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  explicit ScrollRig(float contentWidth) {
    Engine::ConstructionScope scope(engine);
    GameObject* canvas = CreateUiObject(engine, "Canvas", nullptr);
    canvas->AddComponent<Canvas>();
    UiRect(*canvas).SetSizeDelta({1000, 600});
    GameObject* view = CreateUiObject(engine, "View", canvas);
    UiRect(*view).SetSizeDelta({400, 100});
    scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    scroll->movementType = MovementType::Clamped;
    GameObject* c = CreateUiObject(engine, "Content", view);
    content = &UiRect(*c);
    // Pinned to the view's left edge and stretched over its height, with the pivot on the left, so
    // the width comes from contentWidth alone and the height follows the view.
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({contentWidth, 0});
    scroll->content = content;
  }
  RectTransform* Item(float centreX) {
    GameObject* item = CreateUiObject(engine, "Item", &content->gameObject());
    RectTransform& r = UiRect(*item);
    // Anchored to the content's left edge, so centreX is counted from there.
    r.SetAnchors({0, 0.5f}, {0, 0.5f});
    r.SetSizeDelta({100, 100});
    r.SetAnchoredPosition({centreX, 0});
    return &r;
  }
};

}  // namespace

TEST(GarageScrollFocus, CentresAnItemAsFarAsTheContentAllows) {
  ScrollRig rig(1000);
  rig.engine.RunFrames(1);
  // The expected value is (centre - 200) / 600, held between 0 and 1: half the view is 200, and
  // 1000 - 400 leaves 600 to scroll. So 350 gives 150 / 600 = 0.25, while 100 would give a
  // negative value and stays at 0, and 950 would give 1.25 and stays at 1.
  const struct {
    float centre, expected;
  } cases[] = {{500, 0.5f}, {200, 0}, {100, 0}, {800, 1}, {950, 1}, {350, 0.25f}};
  for (const auto& c : cases) {
    RectTransform* item = rig.Item(c.centre);
    EXPECT_NEAR(ScrollViewFocus::CalculateFocusedScrollPosition(*rig.scroll, *item).x, c.expected,
                1e-3)
        << c.centre;
  }
}

TEST(GarageScrollFocus, ContentNoWiderThanTheViewKeepsItsPosition) {
  // 300 in a view of 400 leaves no distance to scroll, so there is nothing to divide by and the
  // present position must come back unchanged.
  ScrollRig rig(300);
  rig.engine.RunFrames(1);
  const Vector2 before = rig.scroll->normalizedPosition();
  EXPECT_EQ(ScrollViewFocus::CalculateFocusedScrollPosition(*rig.scroll, *rig.Item(250)).x,
            before.x);
}

TEST(GarageScrollFocus, TheEasedMoveTakesAFifthOfASecondOfRealTimeAndLandsExactly) {
  ScrollRig rig(1000);
  rig.engine.RunFrames(1);
  rig.engine.time().timeScale = 0;  // a paused game still scrolls its lists
  // The target is (650 - 200) / 600 = 0.75.
  RectTransform* item = rig.Item(650);
  ScrollViewFocus::FocusOnItemAnimated(*rig.scroll, item, 5);
  rig.engine.RunFrames(6);  // 0.1 s
  const float halfway = rig.scroll->horizontalNormalizedPosition();
  EXPECT_GT(halfway, 0.3f);
  EXPECT_LT(halfway, 0.75f);
  // Fourteen frames in all, about 0.23 seconds, just past the 0.2 the move takes; the end value
  // must then be exact, not merely close.
  rig.engine.RunFrames(8);
  EXPECT_FLOAT_EQ(rig.scroll->horizontalNormalizedPosition(), 0.75f);
}

// ---- paging ------------------------------------------------------------------------------------

namespace {

class FixedList : public UIListView {
 public:
  // Twelve items make 11 the last index, which is where paging forward stops.
  int count = 12;
  void OnChangeGarageState(GarageState) override {}

 protected:
  int ItemCount() const override { return count; }
};

}  // namespace

TEST(GarageListPaging, PagesByFiveStoppingAtTheEnds) {
  Engine engine;
  FixedList* list = CreateUiObject(engine, "List", nullptr)->AddComponent<FixedList>();
  // Next adds five up to the last index: 0 goes to 5, and 9 would reach 14 but stops at 11. Pre
  // takes five away but goes no lower than 1: 7 goes to 2, while 6 and 0 both end at 1.
  const struct {
    int from;
    bool next;
    int to;
  } cases[] = {{0, false, 1}, {6, false, 1}, {7, false, 2},
               {0, true, 5},  {9, true, 11}, {11, true, 11}};
  for (const auto& c : cases) {
    // Set directly, so no case depends on where the one before it ended.
    list->_itemFocus = c.from;
    c.next ? list->OnNext() : list->OnPre();
    EXPECT_EQ(list->_itemFocus, c.to) << c.from << (c.next ? " next" : " pre");
  }
}
