/*
 * Checks the HUD's time text, counting coin text, mirrored drive controls, level timer, buttons
 * and coin sprays. The small tests build the object under test in a bare Engine, while HudRun and
 * the spray tests take a whole game from LevelUiWorld. Counting, timers and sprays advance only as
 * the engine is stepped, so those tests act, run frames or seconds, and then read the texts and
 * flags. A timed run needs StartLevel first and RunCountdown next, before any throttle, pause or
 * advertisement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/dashboard_display.h"
#include "hud/dashboard_position.h"
#include "hud/score_txt_coin.h"
#include "hud/top_right.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "ui/level/level_ui_world.h"

namespace {

using Side = PlayerModel::DriveDirect;

TEST(HudTimeText, MinutesSecondsAndMillisecondsInTwoTwoAndThreeDigits) {
  // The fractions 0.5 and 0.25 are exact in binary, so the expected milliseconds do not depend on
  // how the text rounds. 90.5 splits into 1 minute, 30 seconds and 500 milliseconds.
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{90.5f, "01:30:500"}, {60, "01:00:000"}, {0.25f, "00:00:250"}, {0, "00:00:000"}};
  for (const Case& c : cases) EXPECT_EQ(DashboardDisplay::TimeText(c.seconds), c.text) << c.seconds;
}

// ---- the counting coin text
// ----------------------------------------------------------------------

TEST(CoinCounter, CountsInGermanWholeNumbersAndEndsExactlyOnTheTarget) {
  Engine engine;
  GameObject* obj = CreateUiObject(engine, "Coins", nullptr);
  Text* text = obj->AddComponent<Text>();
  obj->AddComponent<ScoreTxtCoin>();
  TopRight* counter = obj->AddComponent<TopRight>();
  counter->yourCoin = text;
  counter->currentCoin = 12345;
  engine.RunFrames(1);
  counter->AddCoin(500);
  std::vector<std::string> shown;
  // Each text is kept only when it differs from the one before, so the size of the list counts the
  // steps shown. A jump straight to the total would leave two entries at most.
  for (int i = 0; i < 240; ++i) {
    engine.RunFrames(1);
    if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
  }
  ASSERT_GT(shown.size(), 3u) << "it counts, not jumps";
  // Every whole number from 12345 to 12845 has five digits, so its text is six characters with the
  // dot third. A decimal part or a missing dot would change the length.
  for (const std::string& s : shown) {
    ASSERT_EQ(s.size(), 6u) << s;
    EXPECT_EQ(s.substr(0, 2), "12") << s;
    EXPECT_EQ(s[2], '.') << s;
  }
  EXPECT_EQ(shown.back(), "12.845");
  EXPECT_EQ(counter->currentCoin, 12845);
}

// ---- drive-control side
// --------------------------------------------------------------------------

class DriveSide : public testing::Test {
 protected:
  void SetUp() override {
    group = CreateUiObject(engine, "ControlGroup", nullptr);
    for (const char* name : {"Left", "Gas"}) CreateUiObject(engine, name, group);
    // With this start, code that flipped the sign it found would turn -1 into 1 on the first
    // Right. The expected -1 shows that the sign is set from the side.
    group->transform().GetChild(1)->SetLocalScale({-1, 1, 1});  // left over from a mirror
    position = CreateUiObject(engine, "Controls", nullptr)->AddComponent<DashboardPosition>();
    position->ControlGroup = group;
  }
  Vector3 Scale(int child) { return group->transform().GetChild(child)->localScale(); }
  void Screen(int w, int h) { engine.application().SetScreenSize(w, h); }

  Engine engine;
  GameObject* group = nullptr;
  DashboardPosition* position = nullptr;
};

// The group's x of -1 swaps the places of the controls but would also mirror their pictures. Each
// child's own -1 cancels that, since -1 times -1 is 1.
TEST_F(DriveSide, RightMirrorsTheGroupAndDrawsEachControlUnmirrored) {
  Screen(1920, 1080);
  position->ChangePosition(Side::Right);
  EXPECT_EQ(group->transform().localScale(), (Vector3{-1, 1, 1}));
  EXPECT_EQ(Scale(0), (Vector3{-1, 1, 1}));
  EXPECT_EQ(Scale(1), (Vector3{-1, 1, 1}));
  position->ChangePosition(Side::Left);
  EXPECT_EQ(group->transform().localScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(Scale(0), (Vector3{1, 1, 1}));
  EXPECT_EQ(Scale(1), (Vector3{1, 1, 1}));
}

// 1024 by 768 is a ratio of 1.33 and 1920 by 1080 one of 1.78. The narrow screen sets the size to
// 0.7 in x and y, and the side gives only the sign of x.
TEST_F(DriveSide, NarrowScreensShrinkTheControlsKeepingThemReadable) {
  Screen(1024, 768);  // 4:3
  position->ChangePosition(Side::Left);
  EXPECT_EQ(Scale(0), (Vector3{0.7f, 0.7f, 1}));
  position->ChangePosition(Side::Right);
  EXPECT_EQ(group->transform().localScale(), (Vector3{-1, 1, 1}));
  EXPECT_EQ(Scale(1), (Vector3{-0.7f, 0.7f, 1}));
  Screen(1920, 1080);
  position->ChangePosition(Side::Left);
  EXPECT_EQ(Scale(1), (Vector3{0.7f, 0.7f, 1})) << "wide screens keep the size they have";
}

// ---- the HUD in a level run
// ----------------------------------------------------------------------

class HudRun : public testing::Test {
 protected:
  void SetUp() override {
    w.StartLevel();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use these pointers
    // without checking them again.
    ASSERT_NE(w.hud, nullptr);
    ASSERT_NE(w.level->levelModel, nullptr);
  }
  std::string Time() { return w.hud->txtTime->text; }

  LevelUiWorld w;
};

TEST_F(HudRun, TimerWaitsForTheFirstThrottleThenCountsDown) {
  EXPECT_TRUE(w.hud->isSetUp());
  EXPECT_EQ(Time(), "01:00:000");  // the 60-second limit
  w.RunCountdown();
  w.car()->rigidbody()->SetVelocity({0, 0, 10});  // pushed, no throttle
  w.engine().RunSeconds(1);
  EXPECT_FALSE(w.hud->start);
  EXPECT_EQ(Time(), "01:00:000");
  w.Gas(true);
  w.engine().RunSeconds(2);
  w.Gas(false);
  EXPECT_TRUE(w.hud->start);
  EXPECT_NEAR(w.level->timeLevel, 2, 0.05);
  // timeLevel counts up while the text shows what is left, so about 2 seconds driven reads as
  // about 58. The expected text is built from timeLevel itself, which keeps frame rounding out of
  // the comparison.
  EXPECT_EQ(Time(), DashboardDisplay::TimeText(60 - w.level->timeLevel));
}

TEST_F(HudRun, PauseStopsTheTimerAndResumeRestartsIt) {
  w.RunCountdown();
  w.Gas(true);
  w.engine().RunSeconds(1);
  w.Gas(false);
  w.hud->OnPause();
  w.engine().RunSeconds(0.5f);
  ASSERT_TRUE(w.Shown(w.ui->Pause));
  float atPause = w.level->timeLevel;
  w.engine().RunSeconds(3);
  EXPECT_FLOAT_EQ(w.level->timeLevel, atPause);
  ASSERT_TRUE(LevelUiWorld::Press(w.ui->Pause.get(), "Frame/Panel/btnContinue"));
  w.engine().RunSeconds(1);
  EXPECT_NEAR(w.level->timeLevel, atPause + 1, 0.05);
  EXPECT_FALSE(w.car()->rigidbody()->isKinematic) << "the car is given back";
}

TEST_F(HudRun, RunningOutOfTimeFailsAsTimeUpAndKeepsTheButtonsHidden) {
  w.RunCountdown();
  // This leaves 0.1 of the 60 seconds, so the 0.3 seconds below cross the limit. No throttle is
  // pressed here, so the timer is started by hand.
  w.level->timeLevel = 59.9f;
  w.hud->start = true;
  w.engine().RunSeconds(0.3f);
  EXPECT_TRUE(w.level->runEnded());
  EXPECT_EQ(w.level->failType, FAIL_TYPE::TIME_UP);
  w.hud->ActiveButton(true);  // a late respawn's release, say
  EXPECT_FALSE(w.hud->btnRespawn->activeSelf());
  EXPECT_FALSE(w.hud->btnSettings->activeSelf());
}

TEST_F(HudRun, MagnetOnlyForItsOwnCompletedAdvertisement) {
  w.RunCountdown();
  w.hud->OnClickMagnet();
  EXPECT_EQ(w.game->adType, ADTYPE::MAGNET_INGAME);
  w.AdEnded(false);
  EXPECT_FALSE(w.level->levelModel->magnet);
  // The type is overwritten after the click, as if another advertisement were the one awaited. It
  // completes, yet gives no magnet, so the click has to be repeated below to set the type again.
  w.game->adType = ADTYPE::REVIVE;
  w.AdEnded(true);
  EXPECT_FALSE(w.level->levelModel->magnet);
  w.hud->OnClickMagnet();
  w.AdEnded(true);
  EXPECT_TRUE(w.level->levelModel->magnet);
  EXPECT_TRUE(w.hud->magnetGlow->activeSelf());
}

}  // namespace

namespace {

// ---- coin sprays
// ---------------------------------------------------------------------------------

Template CoinPicture() {
  return Template{"Coin", [](GameObject& coin) { UiRect(coin).SetSizeDelta({10, 10}); }};
}

TEST(CoinSpray, GarageSprayClearsItsCoinsThenTakesTheGameControllersRoad) {
  LevelUiWorld w;
  GameObject* zone = CreateUiObject(w.engine(), "UIanimation", w.canvas.get());
  // The spray is handed a coin template and a target but not this zone, and its coins still become
  // children of the tagged object.
  zone->tag = "UIanimation";
  Spawn* spray = CreateUiObject(w.engine(), "Spray", w.canvas.get())->AddComponent<Spawn>();
  spray->spawnObj = CoinPicture();
  spray->targetPosition = CreateUiObject(w.engine(), "Target", w.canvas.get());
  w.engine().RunFrames(1);
  spray->SpawnObj();
  EXPECT_EQ(zone->transform().childCount(), 20);
  w.engine().RunSeconds(1.1f);
  EXPECT_EQ(zone->transform().childCount(), 0);
  EXPECT_FALSE(w.Shown(w.ui->Loading));
  w.engine().RunSeconds(1);
  EXPECT_TRUE(w.Shown(w.ui->Loading)) << "BackGarage covers the scene swap";
}

TEST(CoinSpray, CounterSprayCountsTheCoinsInAndOpensTheMenuOnce) {
  LevelUiWorld w;
  // The gold is set before StartLevel because the counter takes its starting 100 from the player
  // record. The final text is then 100 + 2000, shown as 2.100.
  w.player().currentGold = 100;
  w.StartLevel();
  TopRight* counter = w.engine().FindObjectOfType<TopRight>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->currentCoin, 100);
  int menus = 0;
  // Subscribing before the spray starts means no opening is missed, so the count of 1 also rules
  // out one opening for each of the 100 coins.
  w.ui->Forward->onShowStart.Subscribe([&] { ++menus; });
  counter->SpawnObj(2000);
  GameObject* zone = counter->spawnZone.get();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->transform().childCount(), 100);
  w.engine().RunSeconds(3);
  EXPECT_EQ(zone->transform().childCount(), 0);
  EXPECT_EQ(counter->yourCoin->text, "2.100");
  EXPECT_EQ(menus, 1);
}

}  // namespace
