/*
 * Drives the static calls of AnalyticsLogger against services in a scratch folder and compares
 * what arrives in the event file: names, parameter order, value text and types. A test builds a
 * ServiceWorld, which resets the shared cloud statuses, then calls MakeReady so that the logger
 * lets events out, makes its calls, and reads them back through Events(), which flushes first.
 * Tests about the detail level or the debug lines also need a live GameController in an Engine,
 * because the logger takes both settings from it. The order of events is part of what is checked,
 * since the names are compared as whole lists.
 */
#include "analytics/analytics_logger.h"

#include <gtest/gtest.h>

#include "analytics_test_support.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/sdk/attribution_service.h"

using analyticstest::Names;
using analyticstest::SentEvent;
using analyticstest::ServiceWorld;
using Params = std::vector<std::pair<std::string, std::string>>;

namespace {

// Compared as an ordered list, so mode, level and car must also be sent in this order. The values
// are text because SentEvent turns numbers into text on reading.
const Params kModeLevelCar7 = {{"mode_id", "1"}, {"level_id", "7"}, {"car_id", "3"}};

TEST(AnalyticsLogger, LevelEventsCarryTheLevelInTheirNames) {
  ServiceWorld world;
  // Has to come before the first call: an event sent while the status is not Initialized is
  // dropped, not held back.
  world.MakeReady();
  AnalyticsLogger::LevelStart(1, 7, 3);
  AnalyticsLogger::LevelFail(1, 7, 3, "crash");
  AnalyticsLogger::LevelRestart(1, 7, 3);
  AnalyticsLogger::LevelRevive(1, 7, 3, "crash");
  AnalyticsLogger::LevelStart(1, 123, 3);  // above the detail level: the all-levels event only
  std::vector<SentEvent> events = world.Events();
  // A level call sends the all-levels event first and the level's own second. The level is padded
  // to two digits for start, fail and restart but to three for revive, so level 7 gives both "07"
  // and "007", and the revive name also ends in the fail type.
  EXPECT_EQ(Names(events), (std::vector<std::string>{
                               "Level_all_start", "Level_07_start", "Level_all_fail",
                               "Level_07_failed", "Level_all_restart", "Level_07_restart",
                               "Level_all_revive", "Level_007_revive_crash", "Level_all_start"}));
  // Stops the test here on a wrong count, because the checks below index up to events[8].
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events[0].params, kModeLevelCar7);
  EXPECT_TRUE(events[1].params.empty());
  Params fail = kModeLevelCar7;
  fail.emplace_back("fail_type", "crash");
  EXPECT_EQ(events[2].params, fail);
  EXPECT_EQ(events[6].params, fail);
  // Above the detail level no name holds the level, so the level_id parameter is the one place
  // where 123 can be found.
  EXPECT_EQ(events[8].params[1].second, "123");
}

// The width is a minimum and never cuts digits: 7 at width 2 becomes "07", while 1234 at width 3
// stays "1234".
TEST(AnalyticsLogger, LevelNamesPadToTheirWidthAndKeepLongerIds) {
  EXPECT_EQ(AnalyticsLogger::LevelName("Level_", 7, 2, "_win"), "Level_07_win");
  EXPECT_EQ(AnalyticsLogger::LevelName("Level_", 12, 2, "_win"), "Level_12_win");
  EXPECT_EQ(AnalyticsLogger::LevelName("Level_", 123, 2, "_win"), "Level_123_win");
  EXPECT_EQ(AnalyticsLogger::LevelName("Level_", 7, 3, "_revive_crash"), "Level_007_revive_crash");
  EXPECT_EQ(AnalyticsLogger::LevelName("Level_", 1234, 3, ""), "Level_1234");
}

TEST(AnalyticsLogger, PerLevelEventsStopAboveTheDetailLevel) {
  struct Case {
    int detail;
    int level;
    bool perLevel;
  };
  // The limit is inclusive: with detail 10, level 10 still gets its own events and level 11 does
  // not. The last pair shows that a limit of 150 lets a three-digit level through.
  const Case cases[] = {
      {10, 10, true}, {10, 11, false}, {3, 3, true}, {3, 4, false}, {150, 123, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "detail " << c.detail << ", level " << c.level);
    Engine engine;
    GameController* controller =
        engine.CreateObject("GameController")->AddComponent<GameController>();
    // The limit is set in the player's record, which is the copy of the rules the logger goes by,
    // not in the controller's own remoteConfig field.
    controller->_player.remoteConfig.LogLevelDetail = c.detail;
    engine.RunFrames(0);
    ServiceWorld world;
    world.MakeReady();
    AnalyticsLogger::LevelStart(1, c.level, 2);
    AnalyticsLogger::LevelSuccess(1, c.level, 2, 3, 0);
    AnalyticsLogger::LevelFail(1, c.level, 2, "crash");
    AnalyticsLogger::LevelRestart(1, c.level, 2);
    AnalyticsLogger::LevelRevive(1, c.level, 2, "crash");
    std::vector<std::string> names = Names(world.Events());
    // Five all-levels events and the level-up, plus five per-level ones when within the detail.
    EXPECT_EQ(names.size(), c.perLevel ? 11u : 6u);
    size_t allLevels = 0;
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test whose true adds one. "level_up" does not match and stays out of the five.
    for (const auto& n : names) allLevels += n.rfind("Level_all_", 0) == 0;
    EXPECT_EQ(allLevels, 5u);
  }
}

TEST(AnalyticsLogger, WithoutAGameControllerTheDetailLevelIsTen) {
  // The default applies only while no controller is alive, so one left over from another test
  // would make the rest of this test meaningless.
  ASSERT_EQ(GameController::Instance, nullptr);
  EXPECT_EQ(AnalyticsLogger::LogLevelDetail(), 10);
  EXPECT_FALSE(AnalyticsLogger::LogDebug());
  ServiceWorld world;
  world.MakeReady();
  // Levels 10 and 11 lie on either side of the default limit, so one call adds a per-level event
  // and the other does not.
  AnalyticsLogger::LevelStart(1, 10, 1);
  AnalyticsLogger::LevelStart(1, 11, 1);
  EXPECT_EQ(Names(world.Events()),
            (std::vector<std::string>{"Level_all_start", "Level_10_start", "Level_all_start"}));
}

TEST(AnalyticsLogger, LevelSuccessSendsWinThenLevelUpThenTheLevelsWin) {
  ServiceWorld world;
  world.MakeReady();
  AnalyticsLogger::LevelSuccess(1, 3, 5, 3, 42);
  std::vector<SentEvent> events = world.Events();
  ASSERT_EQ(Names(events), (std::vector<std::string>{"Level_all_win", "level_up", "Level_03_win"}));
  EXPECT_EQ(events[0].params, (Params{{"mode_id", "1"},
                                      {"level_id", "3"},
                                      {"car_id", "5"},
                                      {"star", "3"},
                                      {"time_play", "42"}}));
  // The text "42" would look the same for a string and a number, so the type is checked
  // separately. time_play is the last parameter.
  EXPECT_EQ(events[0].types.back(), "int");
  EXPECT_EQ(events[1].params, (Params{{"level", "3"}, {"character", "5"}}));
  // The level is already in this event's name, so its parameters are just the car and the time.
  EXPECT_EQ(events[2].params, (Params{{"car_id", "5"}, {"time_play", "42"}}));
  EXPECT_EQ(events[2].types, (std::vector<std::string>{"string", "int"}));
}

TEST(AnalyticsLogger, GarageAndRegularEventsCarryTheirParameters) {
  ServiceWorld world;
  world.MakeReady();
  // Car 12 ends up in the event name and not among the parameters, unlike in the level events.
  AnalyticsLogger::BuyCar(1, 4, 12, "Coins");
  AnalyticsLogger::ClickButton("Garage_Buy_Car", 4);
  AnalyticsLogger::ScreenHomeClick("Car12");
  AnalyticsLogger::RegularEvent("Fetch_remote_success", 3);
  AnalyticsLogger::RegularEvent("Consent_wait", 2.5);
  std::vector<SentEvent> events = world.Events();
  ASSERT_EQ(Names(events),
            (std::vector<std::string>{"Buy_Car_12", "ClickButton", "Screen_home_click",
                                      "Fetch_remote_success", "Consent_wait"}));
  EXPECT_EQ(events[0].params, (Params{{"mode_id", "1"}, {"type_buy", "Coins"}, {"level_id", "4"}}));
  EXPECT_EQ(events[1].params, (Params{{"name", "Garage_Buy_Car"}, {"level_id", "4"}}));
  EXPECT_EQ(events[2].params, (Params{{"name", "Car12"}}));
  // "3" and not "3.0" shows that a whole wait reaches the file as an integer, since the JSON
  // library writes a floating-point three with its decimal.
  EXPECT_EQ(events[3].params, (Params{{"time_wait", "3"}}));
  EXPECT_EQ(events[4].params, (Params{{"time_wait", "2.5"}}));
}

TEST(AnalyticsLogger, AdvertisingEventsCarryTheShowSet) {
  ServiceWorld world;
  world.MakeReady();
  AnalyticsLogger::InterShow("medixnet", "Level_fail", 5, 1);
  AnalyticsLogger::RewardShowFail("adnova", "revive", 2, 1, -1);
  AnalyticsLogger::BannerCallFail("small_banner", 3);
  AnalyticsLogger::OpenadsShow();
  AnalyticsLogger::NativeImpression("native-1");
  std::vector<SentEvent> events = world.Events();
  ASSERT_EQ(Names(events),
            (std::vector<std::string>{"Ad_inters_show_Active", "Ad_reward_show_Failed",
                                      "Banner_call_fail", "Openad_show", "Native_impression"}));
  EXPECT_EQ(events[0].params, (Params{{"TypeAds", "medixnet"},
                                      {"Placement", "Level_fail"},
                                      {"level_id", "5"},
                                      {"mode_id", "1"}}));
  // The error code closes the list, after the show parameters, and a negative code goes through
  // unchanged.
  EXPECT_EQ(events[1].params.back(), (std::pair<std::string, std::string>{"Error", "-1"}));
  EXPECT_EQ(events[2].params, (Params{{"TypeAds", "small_banner"}, {"Error", "3"}}));
  EXPECT_TRUE(events[3].params.empty());
  EXPECT_EQ(events[4].params, (Params{{"ad_id", "native-1"}}));
}

TEST(AnalyticsLogger, ImpressionIsReportedForAttributionAndAsAnEvent) {
  ServiceWorld world;
  world.services->view().attribution->StartAdRevenue();
  // The attribution report does not wait for analytics: it is sent before the check too.
  AnalyticsLogger::OnImpressAds({"Rewarded", "adnova", "reward-main", 0.25});
  world.MakeReady();
  AnalyticsLogger::OnImpressAds({"Banner", "medixnet", "banner-1", 0.5});
  // An impression without a value sends neither report nor event. The three calls therefore give
  // one report, then a report with its event, then nothing.
  AnalyticsLogger::OnImpressAds({"Banner", "medixnet", "banner-1", std::nullopt});
  std::vector<SentEvent> events = world.Events();
  ASSERT_EQ(Names(events),
            (std::vector<std::string>{"ad_revenue_report", "ad_revenue_report", "ad_impression"}));
  const SentEvent& impression = events[2];
  EXPECT_EQ(impression.params, (Params{{"ad_platform", "MedixHub"},
                                       {"ad_source", "medixnet"},
                                       {"ad_format", "Banner"},
                                       {"ad_unit_name", "banner-1"},
                                       {"currency", "USD"},
                                       {"value", "0.5"}}));
  EXPECT_EQ(impression.types.back(), "double");
}

TEST(AnalyticsLogger, NothingLeavesBeforeTheServiceIsInitializedButDebugLinesAreWritten) {
  Engine engine;
  GameController* controller =
      engine.CreateObject("GameController")->AddComponent<GameController>();
  controller->logDebug = true;
  engine.RunFrames(0);
  ServiceWorld world;
  LogCapture log;
  AnalyticsLogger::LevelStart(1, 7, 3);
  AnalyticsLogger::InterCall("adnova");
  // A failed status blocks events just as the initial one does. LevelStart is called once in each
  // state, which is why the debug lines below are counted twice.
  CloudServices::AnalyticStatus.store(CloudServicesStatus::UnkownError);
  AnalyticsLogger::LevelStart(1, 7, 3);
  EXPECT_TRUE(world.Events().empty());
  // The debug line names the operation, LevelStart, while the event it stands for is called
  // Level_all_start.
  EXPECT_EQ(log.Count("===[Cloudry Log] Send event: LevelStart, Parameter (mode_id: 1, "
                      "level_id: 7, car_id: 3)"),
            2u);
  EXPECT_EQ(log.Count("===[Cloudry Log] Send event: Level_07_start"), 2u);
  // Once ready, the earlier events stay lost: there is no queue.
  world.MakeReady();
  AnalyticsLogger::OpenadsCall();
  EXPECT_EQ(Names(world.Events()), (std::vector<std::string>{"Openad_call"}));
}

TEST(AnalyticsLogger, DebugLinesFollowEachOperationsPattern) {
  Engine engine;
  GameController* controller =
      engine.CreateObject("GameController")->AddComponent<GameController>();
  controller->logDebug = true;
  engine.RunFrames(0);
  // No ServiceWorld is built in this test, so the debug lines are shown not to depend on one.
  LogCapture log;
  AnalyticsLogger::LevelSuccess(1, 3, 5, 3, 0);
  AnalyticsLogger::LevelFail(1, 3, 5, "crash");
  AnalyticsLogger::LevelRevive(1, 3, 5, "crash");
  AnalyticsLogger::ClickButton("Garage_Buy_Car", 3);
  AnalyticsLogger::BuyCar(1, 3, 12, "Ads");
  AnalyticsLogger::ScreenHomeClick("Wheel");
  AnalyticsLogger::RegularEvent("Fetch_remote_success", 0);
  AnalyticsLogger::InterCall("adnova");  // advertising events write no line
  const std::string p = "===[Cloudry Log] Send event: ";
  // These texts are matched to the letter, spacing and commas included, and they differ from the
  // event names in places: the line says BuyCar_12 where the event is Buy_Car_12.
  const char* expected[] = {
      "LevelSuccess, Parameter (mode_id: 1, level_id: 3, car_id: 5)",
      "LevelUp, Parameter (, level_id: 3, car_id: 5)",
      "Level_03_win, Parameter (car_id: 5, time_play: 0)",
      "LevelFail, Parameter (mode_id: 1, level_id: 3, car_id: 5,fail_type: crash)",
      "Level_03_failed",
      "LevelRevive, Parameter (mode_id: 1, level_id: 3, car_id: 5, failType: crash)",
      "Level_003_revive_crash",
      "ClickButton, Parameter (name: Garage_Buy_Car,level_id: 3)",
      "BuyCar_12, Parameter (mode_id: 1, level_id: 3,type_buy: Ads)",
      "ScreenHomeClick, Parameter (button: Wheel)",
      "Fetch_remote_success, Parameter ()",
  };
  for (const char* line : expected) EXPECT_EQ(log.Count(p + line), 1u) << line;
  // The total must equal the size of the table, so an extra line, such as one from InterCall,
  // fails the test even when every expected line is present.
  EXPECT_EQ(log.Count(p), std::size(expected));
}

}  // namespace
