/*
 * Runs the loading screen on the engine's clock and checks when it hands over to the rest of the
 * game. The fixture loads a main scene with the real UI and puts a plain pop-up in the language
 * slot, so that a hand-over shows up as a count. Two conditions must both hold for it: the bar is
 * full and the first content scene is in. The tests delay one or the other through the network
 * state, a missing scene or the time that is run.
 */
#include "scenes/pup_loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_controller.h"
#include "platform/ui/ui.h"
#include "scenes/scene_helper.h"
#include "shell_test_support.h"
#include "ui/main_ui.h"
#include "ui/ui_manager.h"

namespace {

// The main scene's managers with the real UI, a garage scene to load, and a language screen
// that counts how often the hand-over asked for it (a new player gets the language question).
class Loading : public testing::Test {
 protected:
  // Reachability is set before the main scene loads, so the loading screen never sees another
  // state. A failed ASSERT in here leaves only this method, and the test body still goes on.
  void Start(bool online, bool garageExists = true) {
    world.engine.application().SetReachable(online);
    SceneManager& scenes = world.engine.scenes();
    scenes.Register("Main", [](Engine& e, Scene& s) {
      e.CreateObject("GameController")->AddComponent<GameController>();
      e.CreateObject("SceneHelper")->AddComponent<SceneHelper>();
      BuildMainUi(e, s);
    });
    // Left unregistered, the garage cannot be loaded, which is how a test gets a failed first
    // load.
    if (garageExists)
      scenes.Register("2_GarageScene", [](Engine& e, Scene&) { e.CreateObject("GarageRoot"); });
    ASSERT_NE(scenes.LoadSceneNow("Main"), nullptr);
    UIManager* m = UIManager::Instance;
    ASSERT_NE(m, nullptr);
    loading = dynamic_cast<pupLoading*>(m->Loading.get());
    ASSERT_TRUE(loading);
    GameObject* lang = CreateUiObject(world.engine, "Language", &m->gameObject());
    m->Language = lang->AddComponent<PopupBase>();
    lang->SetActive(false);
    m->Language->onShowStart.Subscribe([this] { ++languageShows; });
  }
  // The loading timer is dropped at the hand-over, so an empty timerLoad marks that it has
  // happened.
  bool HandedOver() const { return !loading->timerLoad; }
  double Now() { return world.engine.time().unscaledTimeAsDouble; }

  ShellWorld world;
  Ref<pupLoading> loading;
  int languageShows = 0;
};

TEST_F(Loading, OnlineWithSilentAdNetworksTheBarTakesThirtySeconds) {
  Start(true);
  // The scene has long been loaded by now and only the bar holds the hand-over back: 29.8 of 30
  // seconds is 99.3 percent, which is shown as 99.
  world.engine.RunSeconds(29.8f);
  EXPECT_TRUE(loading->loaded);
  EXPECT_FALSE(HandedOver());
  EXPECT_NEAR(loading->imgFill->fillAmount(), 29.8f / 30, 0.01f);
  EXPECT_LT(loading->precentLoading, 100);
  EXPECT_EQ(languageShows, 0);

  world.engine.RunSeconds(0.4f);
  EXPECT_TRUE(HandedOver());
  EXPECT_EQ(loading->precentLoading, 100);
  EXPECT_FALSE(loading->imgFill->gameObject().parent()->activeSelf());
  EXPECT_FALSE(loading->precent->activeSelf());
  // Five more seconds would reveal a timer still running on and asking for the language again.
  world.engine.RunSeconds(5);
  EXPECT_EQ(languageShows, 1);  // the hand-over happens once
}

TEST_F(Loading, ThePercentageMovesInWholeStepsEveryFiftiethOfASecondAndTurnsTheIcon) {
  Start(true);
  std::vector<double> updates;
  int lastPercent = 0;
  float lastStart = loading->_startTime;
  while (Now() < 3.0) {
    world.engine.RunFrames(1);
    // _startTime moves only when the display is updated, so an unchanged value means that this
    // frame did no update.
    if (loading->_startTime == lastStart) continue;
    lastStart = loading->_startTime;
    updates.push_back(Now());
    EXPECT_EQ(loading->txtPercent->text, std::to_string(loading->precentLoading) + "%");
    EXPECT_GE(loading->precentLoading, lastPercent);
    // The percentage is rounded down: 2.98 s of 30 is 9.93 percent and shows as 9.
    EXPECT_EQ(loading->precentLoading,
              static_cast<int>(std::floor(loading->currentTimeLoad / 30 * 100)));
    lastPercent = loading->precentLoading;
  }
  ASSERT_GT(updates.size(), 40u);
  for (size_t i = 1; i < updates.size(); ++i) {
    // An update comes on the first frame at least 0.05 s after the last one, so at 60 frames a
    // second the gap can be up to one frame longer. The small margin absorbs rounding.
    EXPECT_GE(updates[i] - updates[i - 1], 0.05 - 1e-4);
    EXPECT_LE(updates[i] - updates[i - 1], 0.05 + 1.0 / 60 + 1e-4);
  }
  EXPECT_EQ(lastPercent, 9);  // 2.98 s of 30
  // Each update turns the icon by -15 degrees. The absolute value of the dot product is compared
  // because a quaternion and its negative are the same rotation.
  float turned = -15.0f * static_cast<float>(updates.size());
  Quaternion expected = Quaternion::Euler({0, 0, turned});
  EXPECT_GT(std::abs(Quaternion::Dot(loading->_mainIcon->transform().localRotation(), expected)),
            0.9999f);
}

TEST_F(Loading, OfflineTheBarFillsInAboutHalfASecondAndHandsOverOnceTheSceneIsIn) {
  Start(false);
  world.engine.RunSeconds(0.55f);
  EXPECT_LT(loading->imgFill->fillAmount(), 1);
  world.engine.RunSeconds(0.15f);
  EXPECT_FLOAT_EQ(loading->imgFill->fillAmount(), 1);
  EXPECT_EQ(loading->precentLoading, 100);
  // This makes sure the case is really met: the bar is full while the scene is missing, so a full
  // bar alone must not hand over.
  ASSERT_FALSE(loading->loaded);  // the garage is still on its way
  EXPECT_FALSE(HandedOver());
  ASSERT_TRUE(world.engine.RunUntil([&] { return loading->loaded; }, 5));
  world.engine.RunFrames(2);
  EXPECT_TRUE(HandedOver());
  EXPECT_LT(Now(), 2.5);
  world.engine.RunSeconds(3);
  EXPECT_EQ(languageShows, 1);
}

TEST_F(Loading, AFailedFirstLoadKeepsTheLoadingScreenUp) {
  Start(true, /*garageExists=*/false);
  // Well past the 30 seconds of the bar, so only the failed load can be what keeps the screen up.
  world.engine.RunSeconds(40);
  EXPECT_FALSE(loading->loaded);
  EXPECT_EQ(loading->precentLoading, 100);
  EXPECT_FALSE(HandedOver());
  EXPECT_TRUE(loading->gameObject().activeSelf());
  EXPECT_EQ(languageShows, 0);
}

TEST_F(Loading, TipsChangeEveryOneAndAHalfSecondsInTurn) {
  Start(true);
  const std::vector<std::string>& tips = loading->lstTip;
  ASSERT_GE(tips.size(), 2u);
  EXPECT_EQ(loading->txtTip->text, tips[0]);
  world.engine.RunSeconds(1.6f);
  EXPECT_EQ(loading->txtTip->text, tips[1]);
  // The total is now 1.5 s for each tip plus 0.1 s, enough for as many changes as there are tips.
  // With two tips that is 3.1 s and two changes, back to the first.
  world.engine.RunSeconds(1.5f * static_cast<float>(tips.size() - 1));
  EXPECT_EQ(loading->currentTip, 0);  // round again
  EXPECT_EQ(loading->txtTip->text, tips[0]);
}

TEST_F(Loading, TheAppOpenWaitComesFromTheRecordAndItsEndDropsTheCover) {
  Start(true);
  world.engine.RunFrames(1);
  // Changed after the start, so the wait must be read from the live record at the call and not
  // kept from earlier.
  GameController::Instance->_player.remoteConfig.TimeLoadOpenAds = 8;
  EXPECT_FLOAT_EQ(loading->TimeLoadOpenAds(), 8);
  loading->CancelLoadAd();
  world.engine.RunSeconds(0.5f);
  EXPECT_FALSE(loading->gameObject().activeSelf());
}

TEST(LoadingAlone, WithoutAGameControllerTheAppOpenWaitIsFiveSeconds) {
  // A bare engine with no game controller has no record to ask, and the built-in value has to
  // serve.
  Engine engine;
  pupLoading* loading = engine.CreateObject("Loading")->AddComponent<pupLoading>();
  EXPECT_FLOAT_EQ(loading->TimeLoadOpenAds(), 5);
}

}  // namespace
