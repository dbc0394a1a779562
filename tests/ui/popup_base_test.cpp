/*
 * Drives single pop-ups through showing and hiding on a headless UI root, and checks where
 * GetPosBy places them off screen. A show or hide starts tweens; the tests then advance the engine
 * in small steps and compare position, alpha, active state and the order of callbacks at chosen
 * moments. Callbacks come in two kinds, actions passed to one call and events subscribed on the
 * pop-up, and both write into one list so that their relative order shows. The backdrop and the
 * pop-up registry are shared through the manager, so several tests use more than one pop-up.
 */
#include "ui/popup_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "scenes/shell_test_support.h"
#include "ui_test_support.h"

namespace {

// Tolerance for positions, in canvas units.
constexpr float kEps = 0.01f;

// ---- off-screen positions
// ------------------------------------------------------------------------

struct EdgeCase {
  // Printed with a failure through SCOPED_TRACE, as the cases share one loop.
  const char* name;
  Vector2 rootSize, size, pivot;
  MoveDirection direction;
  Vector2 expected;
};

// An edge position is half the root plus the part of the panel between its pivot and the root. For
// the top edge, a 1920-high root and a 300-high centred panel give 960 + 150 = 1110; a 400-high
// panel with its pivot at the top under a 1080-high root gives 540 + 400 = 940.
TEST(GetPosBy, PlacesTheRectangleJustOutsideTheNamedEdge) {
  const EdgeCase cases[] = {
      {"bottom, a portrait root",
       {1080, 1920},
       {300, 300},
       {0.5f, 0.5f},
       MoveDirection::BottomScreenEdge,
       {0, -1110}},
      {"top", {1080, 1920}, {300, 300}, {0.5f, 0.5f}, MoveDirection::TopScreenEdge, {0, 1110}},
      {"right", {1920, 1080}, {600, 400}, {0.5f, 0.5f}, MoveDirection::RightScreenEdge, {1260, 0}},
      {"left", {1920, 1080}, {600, 400}, {0.5f, 0.5f}, MoveDirection::LeftScreenEdge, {-1260, 0}},
      {"top, pivot at the top",
       {1920, 1080},
       {600, 400},
       {0, 1},
       MoveDirection::TopScreenEdge,
       {0, 940}},
      {"left, pivot at the left",
       {1920, 1080},
       {600, 400},
       {0, 1},
       MoveDirection::LeftScreenEdge,
       {-960, 0}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, because a second manager in the same world would be removed and
    // the root would stay that of the first case.
    Engine engine;
    UiRoot ui(engine);
    // Replaces the 1920 x 1080 that UiRoot sets; GetPosBy must read the root's current size.
    UiRect(*ui.root).SetSizeDelta(c.rootSize);
    GameObject* obj = CreateUiObject(engine, "Panel", ui.root.get());
    RectTransform& rect = UiRect(*obj);
    rect.SetSizeDelta(c.size);
    rect.SetPivot(c.pivot);
    Vector2 got = UIManager::GetPosBy(&rect, c.direction);
    EXPECT_NEAR(got.x, c.expected.x, kEps);
    EXPECT_NEAR(got.y, c.expected.y, kEps);
  }
}

// The panel is a child of the root, yet the answer is the root's own anchored position, passed on
// without converting it into the panel's space.
TEST(GetPosBy, ParentPositionIsTheRootsOwnPlace) {
  Engine engine;
  UiRoot ui(engine);
  UiRect(*ui.root).SetAnchoredPosition({30, -40});
  PopupBase* p = ui.MakePopup("Panel");
  Vector2 got = UIManager::GetPosBy(p->rectTransform.get(), MoveDirection::ParentPosition);
  EXPECT_NEAR(got.x, 30, kEps);
  EXPECT_NEAR(got.y, -40, kEps);
}

TEST(GetPosBy, AnUnknownDirectionWarnsAndGivesTheOrigin) {
  Engine engine;
  UiRoot ui(engine);
  PopupBase* p = ui.MakePopup("Panel");
  LogCapture log;
  // The cast yields a value that none of the handled directions matches, which leads into the
  // default branch: a warning and a zero vector.
  Vector2 got = UIManager::GetPosBy(p->rectTransform.get(), static_cast<MoveDirection>(9));
  EXPECT_EQ(got, Vector2{});
  EXPECT_TRUE(log.Contains(
      "[UIManager] This should not happen! DoMoveIn in UIAnimator went to the default setting!"));
}

TEST(GetPosBy, WithoutARootItLogsTheFailureAndGivesTheOrigin) {
  Engine engine;
  GameObject* obj = CreateUiObject(engine, "Orphan", nullptr);  // no UI manager anywhere
  // Both references are static and so not tied to this engine; clearing them here makes the test
  // independent of what ran before.
  UIManager::RootRectTransform.reset();
  UIManager::RootTransform.reset();
  LogCapture log;
  EXPECT_EQ(UIManager::GetPosBy(&UiRect(*obj), MoveDirection::TopScreenEdge), Vector2{});
  EXPECT_TRUE(log.Contains("[UIManager] GetPosition: Orphan "));
  // A null rectangle takes the same failure path, which brings the number of logged failures to
  // two.
  EXPECT_EQ(UIManager::GetPosBy(nullptr, MoveDirection::TopScreenEdge), Vector2{});
  EXPECT_EQ(log.Count("[UIManager] GetPosition: "), 2u);
}

// ---- show and hide
// -------------------------------------------------------------------------------

class Popups : public testing::Test {
 protected:
  // With a time scale of 0 the scaled clock stands still, so a tween that ran on it would never
  // move and the timed checks below would fail.
  void SetUp() override {
    slide = ui.MakePopup("Slider");
    fade = ui.MakePopup("Fader", true);
    engine.time().timeScale = 0;  // pop-ups must animate while the game is paused
  }
  void TearDown() override { engine.time().timeScale = 1; }

  // Callbacks that write their name into `calls`.
  PopupBase::Action Note(std::string what) {
    // The name is copied into the closure, since the action may run many frames after Note
    // returned.
    return [this, what] { calls.push_back(what); };
  }
  // Subscriptions stay until they are cleared, so calling this twice on one pop-up would record
  // each event twice. Tests call it late when they want to leave out the events of an earlier
  // show.
  void Listen(PopupBase* p) {
    p->onShowStart.Subscribe([this] { calls.push_back("onShowStart"); });
    p->onShowCompleted.Subscribe([this] { calls.push_back("onShowCompleted"); });
    p->onHideCompleted.Subscribe([this] { calls.push_back("onHideCompleted"); });
  }
  Vector2 Pos(PopupBase* p) { return p->rectTransform->anchoredPosition(); }

  // Declared before `ui`, which takes it by reference: members are built in this order and
  // destroyed in reverse.
  Engine engine;
  UiRoot ui{engine};
  Ref<PopupBase> slide, fade;
  std::vector<std::string> calls;
};

// The checks fall at 0.05 s, inside the 0.1 s delay; at 0.25 s, about 0.15 s into the slide; and
// at 0.45 s, after its end. At both ends of the show the action passed in runs before the event of
// the same moment.
TEST_F(Popups, ASlideInRunsOnUnscaledTimeWithItsCallbacksInOrder) {
  Listen(slide.get());
  slide->timeDelayIn = 0.1f;
  slide->Show(true, Note("start"), Note("completed"), Note("hidden"));
  EXPECT_TRUE(slide->gameObject().activeSelf());
  // The start position is taken at once, even during the delay: half of 1080 plus half of the
  // panel's 400.
  EXPECT_NEAR(Pos(slide.get()).y, -(540 + 200), kEps);  // below the bottom edge
  engine.RunSeconds(0.05f);
  EXPECT_TRUE(calls.empty());  // still in its delay
  engine.RunSeconds(0.2f);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "onShowStart"}));
  float mid = Pos(slide.get()).y;
  EXPECT_GT(mid, -740);
  EXPECT_LT(mid, 0);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"start", "onShowStart", "completed", "onShowCompleted"}));
  EXPECT_NEAR(Pos(slide.get()).y, 0, kEps);
  EXPECT_TRUE(ui.BlurOn());
}

// Hiding has the reverse order of showing: first the action recorded by Show, then the event, then
// the action given to Hide. The object is switched off at the end of the slide, whereas the
// backdrop goes as soon as Hide is called.
TEST_F(Popups, AnAnimatedHideSlidesOutRunsItsCallbacksThenSwitchesOff) {
  slide->positionOut = MoveDirection::RightScreenEdge;
  slide->Show(true, nullptr, nullptr, Note("recorded"));
  engine.RunSeconds(0.3f);
  Listen(slide.get());
  slide->Hide(Note("onCompleted"), true);
  EXPECT_FALSE(ui.BlurOn());
  engine.RunSeconds(0.1f);
  EXPECT_TRUE(slide->gameObject().activeSelf());
  EXPECT_GT(Pos(slide.get()).x, 0);
  engine.RunSeconds(0.15f);
  EXPECT_EQ(calls, (std::vector<std::string>{"recorded", "onHideCompleted", "onCompleted"}));
  EXPECT_FALSE(slide->gameObject().activeSelf());
  // Half the root's 1920 plus half the panel's 600, so the slide ran its full way before the
  // switch-off.
  EXPECT_NEAR(Pos(slide.get()).x, 960 + 300, kEps);

  // The recorded action is spent: a second hide does not run it again.
  calls.clear();
  // The finished hide left the object inactive, so it is switched on by hand; another Show could
  // record a new action and spoil the check.
  slide->gameObject().SetActive(true);
  slide->Hide(nullptr, true);
  engine.RunSeconds(0.3f);
  EXPECT_EQ(calls, (std::vector<std::string>{"onHideCompleted"}));
}

// Only alpha is animated. The start position is still applied, which leaves the fader at 540 + 200
// = 740 above the centre for the whole show; a screen that fades in the middle therefore needs a
// matching positionStart.
TEST_F(Popups, AFaderFadesInPlaceThroughItsCanvasGroup) {
  ASSERT_TRUE(fade->canvasGroup);
  EXPECT_FALSE(slide->canvasGroup);
  fade->positionStart = MoveDirection::TopScreenEdge;
  fade->Show(true);
  EXPECT_FLOAT_EQ(fade->canvasGroup->alpha, 0);
  engine.RunSeconds(0.12f);
  float mid = fade->canvasGroup->alpha;
  EXPECT_GT(mid, 0.05f);
  EXPECT_LT(mid, 1);
  engine.RunSeconds(0.2f);
  EXPECT_FLOAT_EQ(fade->canvasGroup->alpha, 1);
  EXPECT_NEAR(Pos(fade.get()).y, 540 + 200, kEps);  // a fader is not moved back

  fade->Hide(nullptr, true);
  engine.RunSeconds(0.25f);
  EXPECT_FLOAT_EQ(fade->canvasGroup->alpha, 0);
  EXPECT_FALSE(fade->gameObject().activeSelf());
}

// Show(false) skips the tween and with it the actions and events. It resets scale and local
// position itself, since no animation will bring them to their final values.
TEST_F(Popups, ShownWithoutAnimationItIsThereAtOnceAndDropsItsHideCallback) {
  Listen(slide.get());
  slide->Show(true, nullptr, nullptr, Note("first"));
  engine.RunSeconds(0.3f);
  calls.clear();
  // A leftover scale, as an interrupted animation might leave, so that the reset has something to
  // undo.
  slide->transform().SetLocalScale({0.2f, 0.2f, 0.2f});
  slide->Show(false, Note("start"), Note("completed"), Note("second"));
  EXPECT_EQ(slide->transform().localScale(), Vector3::one());
  EXPECT_EQ(slide->transform().localPosition(), Vector3::zero());
  EXPECT_NEAR(Pos(slide.get()).y, 0, kEps);
  engine.RunSeconds(0.3f);
  EXPECT_TRUE(calls.empty());
  // The action of the animated show stays recorded; the one given without animation never runs.
  slide->Hide(nullptr, true);
  engine.RunSeconds(0.3f);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "onHideCompleted"}));
}

TEST_F(Popups, AFaderShownWithoutAnimationIsFullyVisible) {
  fade->Show(false);
  EXPECT_FLOAT_EQ(fade->canvasGroup->alpha, 1);
  engine.RunSeconds(0.3f);
  EXPECT_FLOAT_EQ(fade->canvasGroup->alpha, 1);
}

// Hide(..., false) ends a running show and switches the object off in the same call. Neither its
// own action nor the events run, and the action recorded by Show is kept until an animated hide
// uses it.
TEST_F(Popups, HiddenWithoutAnimationItGoesAtOnceAndKeepsTheRecordedAction) {
  Listen(slide.get());
  slide->Show(true, nullptr, nullptr, Note("recorded"));
  engine.RunSeconds(0.1f);  // mid-show: its completion must not follow either
  slide->Hide(Note("onCompleted"), false);
  EXPECT_FALSE(slide->gameObject().activeSelf());
  EXPECT_FALSE(ui.BlurOn());
  engine.RunSeconds(0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"onShowStart"}));
  calls.clear();
  slide->gameObject().SetActive(true);
  slide->Hide(nullptr, true);
  engine.RunSeconds(0.3f);
  EXPECT_EQ(calls, (std::vector<std::string>{"recorded", "onHideCompleted"}));
}

// The new show has to cancel the hide already in progress, including its final switch-off;
// otherwise the pop-up would vanish shortly after it was shown. Slider and fader both go through
// this, because one moves the rectangle and the other its alpha.
TEST_F(Popups, AShowThatMeetsARunningHideStaysOnAndDropsTheHideCallbacks) {
  for (PopupBase* p : {slide.get(), fade.get()}) {
    SCOPED_TRACE(p->name());
    calls.clear();
    Listen(p);
    p->Show(true, nullptr, nullptr, Note("recorded"));
    engine.RunSeconds(0.3f);
    p->Hide(Note("onCompleted"), true);
    engine.RunSeconds(0.08f);  // mid-hide
    // Removes what the first show wrote, so the counts below cover the time after the second Show
    // alone.
    calls.clear();
    p->Show(true);
    engine.RunSeconds(0.5f);
    EXPECT_TRUE(p->gameObject().activeSelf());
    EXPECT_FALSE(p->isHiding());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "onHideCompleted"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "onCompleted"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "recorded"), 0);
    if (p->canvasGroup)
      EXPECT_FLOAT_EQ(p->canvasGroup->alpha, 1);
    else
      EXPECT_NEAR(Pos(p).y, 0, kEps);
    // Drops this round's subscriptions.
    p->onShowStart.Clear();
    p->onShowCompleted.Clear();
    p->onHideCompleted.Clear();
  }
}

// The action runs while the hide is finishing, so the hide must not switch the object off after an
// action that showed it again. The 0.6 s leave room for the hide and the complete new show after
// it.
TEST_F(Popups, AHideWhoseCallbackShowsThePopupAgainLeavesItOn) {
  Ref<PopupBase> p = slide;
  slide->Show(true);
  engine.RunSeconds(0.3f);
  slide->Hide([p] { p->Show(true); }, true);
  engine.RunSeconds(0.6f);
  EXPECT_TRUE(slide->gameObject().activeSelf());
  EXPECT_NEAR(Pos(slide.get()).y, 0, kEps);
}

// The backdrop is one switch set by the latest call, not a count of open pop-ups. Showing a name
// on the no-blur list turns it off even while a blurred pop-up is open, with or without animation.
TEST_F(Popups, NoBlurNamesShowWithoutTheBackdropAndAnyHideSwitchesItOff) {
  PopupBase* garage = ui.MakePopup("Garage_New");
  PopupBase* check = ui.MakePopup("ACheckPoint");
  slide->Show(true);
  EXPECT_TRUE(ui.BlurOn());
  garage->Show(true);
  EXPECT_FALSE(ui.BlurOn());
  slide->Show(true);
  EXPECT_TRUE(ui.BlurOn());
  check->Show(false);
  EXPECT_FALSE(ui.BlurOn());
  fade->Show(true);
  EXPECT_TRUE(ui.BlurOn());
  engine.RunSeconds(0.3f);
  check->Hide(nullptr, true);  // the blurred ones stay open, the backdrop goes anyway
  EXPECT_FALSE(ui.BlurOn());
  EXPECT_TRUE(fade->gameObject().activeSelf());
}

// PopupList is searched before adding, so two shows leave one entry. A pop-up destroyed in the
// middle of its tween must leave the list as well, because HidePopup walks it and would otherwise
// meet an empty reference.
TEST_F(Popups, ShowRegistersOnceAndADestroyedPopupLeavesTheRegistry) {
  slide->Show(false);
  slide->Show(false);
  auto count = [&](const Ref<PopupBase>& p) {
    return std::count(UIManager::PopupList.begin(), UIManager::PopupList.end(), p);
  };
  EXPECT_EQ(count(slide), 1);
  fade->Show(true);
  engine.RunSeconds(0.1f);
  engine.Destroy(&fade->gameObject());  // mid-show
  engine.RunFrames(1);
  EXPECT_FALSE(fade);
  for (const Ref<PopupBase>& p : UIManager::PopupList) EXPECT_TRUE(p);
  ui.manager->HidePopup(false);  // touches only the living
  engine.RunSeconds(0.5f);
  EXPECT_FALSE(slide->gameObject().activeSelf());
}

// The content scene is loaded additively, which keeps the UI root alive while the pop-up's scene
// goes away. Unloading finishes later, so the test waits until the reference empties before it
// uses the manager again.
TEST(PopupRegistry, APopupOfAnUnloadedSceneLeavesTheRegistry) {
  Engine engine;
  UiRoot ui(engine);
  engine.scenes().Register("Content", [](Engine& e, Scene&) {
    GameObject* obj = CreateUiObject(e, "ContentPanel", nullptr);
    obj->AddComponent<PopupBase>();
  });
  Scene* content = engine.scenes().LoadSceneNow("Content", LoadSceneMode::Additive);
  ASSERT_NE(content, nullptr);
  Ref<PopupBase> panel = engine.FindObjectOfType<PopupBase>();
  ASSERT_TRUE(panel);
  panel->Show(true);
  engine.RunFrames(2);
  ASSERT_NE(engine.scenes().UnloadSceneAsync(content), nullptr);
  ASSERT_TRUE(engine.RunUntil([&] { return !panel; }, 2));
  for (const Ref<PopupBase>& p : UIManager::PopupList) EXPECT_TRUE(p);
  ui.manager->HidePopup(false);
  ui.manager->ShowComplete();
  engine.RunSeconds(0.5f);
}

// The pop-up starts without a controller and finds the record once it is activated after one
// exists. The reference points at a member inside the controller, so it has to read as empty when
// the controller is destroyed.
TEST(PopupPlayer, FollowsTheGameControllersLiveRecord) {
  ShellWorld world;
  UiRoot ui(world.engine);
  PopupBase* p = ui.MakePopup("Panel");
  p->gameObject().SetActive(false);
  EXPECT_FALSE(p->_player);
  GameController* controller =
      world.engine.CreateObject("GameController")->AddComponent<GameController>();
  p->gameObject().SetActive(true);
  ASSERT_TRUE(p->_player);
  EXPECT_EQ(p->_player.get(), &controller->_player);
  world.engine.Destroy(&controller->gameObject());
  world.engine.RunFrames(1);
  EXPECT_FALSE(p->_player);
}

}  // namespace
