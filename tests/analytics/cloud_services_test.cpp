/*
 * Runs the start of CloudServices on a small scene and checks the whole road: dependency check,
 * registered defaults, fetch, activation, and the rules landing in the controller's player record
 * with adnovaLoading set. The services answer on their own threads, so tests run frames through
 * CloudWorld until a status or flag changes. AnalyticStatus and RemoteStatus are static and
 * shared, and ServiceWorld resets them around each test. The failure tests hold that a step that
 * goes wrong leaves the player record as new and adnovaLoading unset. The last tests cover the
 * live object's status, the map of defaults and the resolving of rule addresses.
 */
#include "analytics/cloud_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <thread>

#include "analytics/analytics_logger.h"
#include "analytics_test_support.h"
#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/sdk/remote_config_service.h"
#include "scenes/shell_test_support.h"

using analyticstest::Names;
using analyticstest::SentEvent;
using analyticstest::ServiceWorld;
using sdktest::LoopbackHttpServer;
using sdktest::ScratchDir;

namespace {

// Scene-set defaults that differ from a new record's in every field, so a rule that took the
// record default (or a zero) instead of the registered one shows.
RemoteConfig SceneDefaults() {
  RemoteConfig c;
  c.UseAdnovaInter = true;
  c.UseAdnovaReward = true;
  c.UseAdnovaBanner = true;
  c.UseAdnovaMrec = true;
  c.UseLumora = false;
  c.ShowInter = true;
  c.InterStartLevel = true;
  c.InterStartFromLevel = 4;
  c.DurationBetweenAds = 20;
  c.TimeFirstInter = 15;
  c.TimeLoadOpenAds = 6;
  c.TimeAutoCloseAge = 11;
  c.TimeShowCloseAge = 2;
  c.ShowLevel = true;
  c.UseTutorial = false;
  c.LevelRate = 7;
  c.BonusRate = 2500;
  c.LevelAdsBonus = 8;
  c.LogLevelDetail = 25;
  c.UseTimeUp = true;
  c.TimeUpValue = 40;
  c.TimeUpExtra = 20;
  c.MaxRevive = 2;
  return c;
}

enum class Source { File, Http };

// The rules' source for one test: a file in a scratch folder or a loopback server.
class RuleSource {
 public:
  RuleSource(Source kind, const std::string& body) {
    if (kind == Source::File) {
      sdktest::WriteText(dir_.path() / "rules.json", body);
      url_ = "file://" + (dir_.path() / "rules.json").string();
    } else {
      server_ = std::make_unique<LoopbackHttpServer>(LoopbackHttpServer::Reply(200, body));
      url_ = server_->Url();
    }
  }
  const std::string& url() const { return url_; }
  // A file has no requests to count and gives -1, so a caller must check the kind of source before
  // comparing the number.
  int requests() const { return server_ ? server_->requests() : -1; }

 private:
  // The folder or server has to last as long as something may fetch from it, which is why tests
  // declare the RuleSource before the CloudWorld and so destroy it afterwards.
  ScratchDir dir_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::string url_;
};

// The data folder is left empty on purpose: ServiceWorld then fills in its own scratch folder.
ServiceOptions Options(const std::string& url, bool analytics = true) {
  ServiceOptions o;
  o.remoteConfigUrl = url;
  o.analyticsAvailable = analytics;
  return o;
}

// The game controller and the cloud services on the main scene, with real services behind them.
// The services are declared after the engine, so their workers stop before it goes.
class CloudWorld {
 public:
  // Nothing is asked of the services yet, because CloudServices begins its work in Start, on the
  // first frame. A test can therefore still prepare the data folder, use up fetches or replace the
  // clock after construction.
  explicit CloudWorld(ServiceOptions options, RemoteConfig defaults = SceneDefaults())
      : services(std::move(options)) {
    GameObject* cloudObject = shell.engine.CreateObject("CloudServices");
    cloud = cloudObject->AddComponent<CloudServices>();
    cloud->logDebug = true;
    GameObject* controllerObject = shell.engine.CreateObject("GameController");
    controller = controllerObject->AddComponent<GameController>();
    // These are the defaults that get registered with the service. The applied rules land in
    // _player.remoteConfig instead, which still equals a new RemoteConfig until a fetch has been
    // activated.
    controller->remoteConfig = defaults;
  }

  // Frames until pred holds (the services answer on their own threads); false after 10 s.
  bool RunUntil(const std::function<bool()>& pred) {
    // Every poll runs one frame before it looks, so answers waiting for the main thread get their
    // turn and pred sees the state after them.
    return sdktest::WaitUntil([&] {
      shell.engine.RunFrames(1);
      return pred();
    });
  }
  bool RunUntilRemoteSettled() {
    return RunUntil([] {
      // Success and failure both count as settled. A run whose dependency check fails reaches
      // neither, because its RemoteStatus stays at Initialing.
      CloudServicesStatus s = CloudServices::RemoteStatus.load();
      return s == CloudServicesStatus::Initialized || s == CloudServicesStatus::UnkownError;
    });
  }
  // A few more frames with real time in between: anything still on its way has arrived.
  void Settle() {
    // Twenty rounds with a 2 ms sleep give at least 40 ms of real time. Without it, a check that
    // nothing happened could pass merely because the answer was still on its way.
    for (int i = 0; i < 20; ++i) {
      shell.engine.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  ShellWorld shell;
  ServiceWorld services;
  GameController* controller = nullptr;
  CloudServices* cloud = nullptr;
};

class CloudServicesSources : public testing::TestWithParam<Source> {};

TEST_P(CloudServicesSources, KeysTheServerLeavesOutTakeTheRegisteredDefaults) {
  // The scene default of ShowInter is true, so the false that comes back can only be the fetched
  // value, while the other keys have to come from the registered defaults.
  RuleSource source(GetParam(), R"({"ShowInter": false})");
  CloudWorld world(Options(source.url()));
  LogCapture log;
  // The flag is set at the end of a successful road, so it is what the tests wait for when they go
  // on to read the rules.
  ASSERT_TRUE(world.RunUntil([&] { return world.controller->adnovaLoading; }));
  RemoteConfig expected = SceneDefaults();
  expected.ShowInter = false;
  EXPECT_EQ(world.controller->_player.remoteConfig, expected);
  EXPECT_EQ(CloudServices::AnalyticStatus.load(), CloudServicesStatus::Initialized);
  EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::Initialized);
  EXPECT_TRUE(log.Contains("[Cloudry] Init cloudry successful"));
  std::vector<SentEvent> events = world.services.Events();
  ASSERT_EQ(Names(events), (std::vector<std::string>{"Fetch_remote_success"}));
  // The wait depends on the clock during the run, so just the parameter's name is compared here.
  EXPECT_EQ(events[0].params[0].first, "time_wait");
  if (GetParam() == Source::Http) {
    EXPECT_EQ(source.requests(), 1);
  }
}

TEST_P(CloudServicesSources, WholeNumbersFillFloatRulesAndBadValuesKeepTheirDefaults) {
  // Several values sit on an edge: the text "7" is read as 7, -2147483648 is the lowest int32 and
  // is accepted, 5000000000 lies above the highest, 2147483647, and is refused, and 0 counts as
  // false.
  RuleSource source(GetParam(), R"({
    "DurationBetweenAds": 45,
    "InterStartFromLevel": "7",
    "MaxRevive": 1.5,
    "LevelRate": 5000000000,
    "BonusRate": -2147483648,
    "UseTutorial": "maybe",
    "TimeFirstInter": 2.5,
    "ShowLevel": 0
  })");
  CloudWorld world(Options(source.url()));
  LogCapture log;
  ASSERT_TRUE(world.RunUntil([&] { return world.controller->adnovaLoading; }));
  const RemoteConfig& rules = world.controller->_player.remoteConfig;
  EXPECT_FLOAT_EQ(rules.DurationBetweenAds, 45.0f);
  EXPECT_EQ(rules.InterStartFromLevel, 7);
  EXPECT_EQ(rules.BonusRate, -2147483648LL);
  EXPECT_FALSE(rules.ShowLevel);
  // Fractions, values beyond int32 and words that are no boolean keep the registered default.
  EXPECT_EQ(rules.MaxRevive, SceneDefaults().MaxRevive);
  EXPECT_EQ(rules.LevelRate, SceneDefaults().LevelRate);
  EXPECT_EQ(rules.UseTutorial, SceneDefaults().UseTutorial);
  // A rule held as a float takes whole numbers such as 45 but refuses 2.5, so the registered 15
  // stays in force.
  EXPECT_FLOAT_EQ(rules.TimeFirstInter, SceneDefaults().TimeFirstInter);
  // The quotes belong to the search text, so a key is matched as a whole word and not as part of a
  // longer one.
  for (const char* key :
       {"\"MaxRevive\"", "\"LevelRate\"", "\"UseTutorial\"", "\"TimeFirstInter\""})
    EXPECT_EQ(log.Count(std::string("[Cloudry Remote] ") + key), 1u) << key;
  // Exactly four refusals: the number for a float rule, the number given as text, the lowest int32
  // and the 0 for a boolean must be taken without such a line.
  EXPECT_EQ(log.Count("keeping the default"), 4u);
}

// Runs every test of the suite once per source, with File or Http as the ending of its name.
INSTANTIATE_TEST_SUITE_P(FileAndLoopback, CloudServicesSources,
                         testing::Values(Source::File, Source::Http), [](const auto& info) {
                           return info.param == Source::File ? "File" : "Http";
                         });

TEST(CloudServices, TimeWaitIsTheSecondsPartOfTheFetchTime) {
  RuleSource source(Source::File, R"({"MaxRevive": 4})");
  CloudWorld world(Options(source.url()));
  // A wall clock that jumps 65 s between the start and the answer.
  DateTime base = Utc(2025, 3, 10, 12);
  // Atomic so that the offset can be moved while another thread is reading the clock.
  std::atomic<int64_t> offsetTicks{0};
  DateTime::SetClock([&] {
    DateTime t = base;
    t.ticks += offsetTicks.load();
    return t;
  });
  world.shell.engine.RunFrames(1);  // Start: InitCloudry
  ASSERT_EQ(world.cloud->timeStartStep, base);
  // Moved after Start has stored its time, so the measured span is 65 s, or 1 min 5 s. The event
  // carries the seconds part, 5, and not the total of 65.
  offsetTicks = 65 * DateTime::kTicksPerSecond;
  ASSERT_TRUE(world.RunUntil([&] { return world.controller->adnovaLoading; }));
  std::vector<SentEvent> events = world.services.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params,
            (std::vector<std::pair<std::string, std::string>>{{"time_wait", "5"}}));
  // The test clock refers to base and offsetTicks, which are destroyed before world is, so it has
  // to be replaced while they still exist.
  DateTime::SetClock([&world] { return DateTime::FromSystemClock(world.shell.engine.UtcNow()); });
}

TEST(CloudServices, AnActivationWithNothingNewStillApplies) {
  RuleSource source(Source::File, R"({"MaxRevive": 6})");
  CloudWorld world(Options(source.url()));
  RemoteConfigService& service = *world.services.services->view().remoteConfig;
  // Frames until the game has asked for the fetch; then, with no frame in between, let it finish
  // and activate its values before the game's own activation can run.
  ASSERT_TRUE(world.RunUntil(
      [&] { return service.lastFetchInfo().status != LastFetchStatus::NoFetchYet; }));
  // Waits without running a frame: the fetch finishes on the service's thread while the game's
  // reaction to it is held back.
  ASSERT_TRUE(sdktest::WaitUntil(
      [&] { return service.lastFetchInfo().status == LastFetchStatus::Success; }));
  sdktest::Answer<bool> activated;
  service.Activate(activated.Fn());
  ASSERT_TRUE(activated.Wait());
  // True means this call activated new values, which leaves the game's own activation, once frames
  // run again, with nothing new to report. The rules must be applied all the same.
  ASSERT_TRUE(activated.value());
  ASSERT_TRUE(world.RunUntil([&] { return world.controller->adnovaLoading; }));
  EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::Initialized);
  EXPECT_EQ(world.controller->_player.remoteConfig.MaxRevive, 6);
}

TEST(CloudServices, AFailedActivationIsAFailedFetch) {
  RuleSource source(Source::File, R"({"MaxRevive": 6})");
  CloudWorld world(Options(source.url()));
  // The active values are kept in the data folder; a folder in the file's place makes that fail.
  std::filesystem::create_directories(world.services.dir.path() / "remote-config.json" / "x");
  LogCapture log;
  ASSERT_TRUE(world.RunUntilRemoteSettled());
  world.Settle();
  EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::UnkownError);
  EXPECT_EQ(log.Count("[Cloudry Remote] Activation failed"), 1u);
  // The value is that of a new record, neither the fetched 6 nor the scene's 2: the fetch itself
  // worked, but nothing of it is applied.
  EXPECT_EQ(world.controller->_player.remoteConfig.MaxRevive, RemoteConfig{}.MaxRevive);
  EXPECT_FALSE(world.controller->adnovaLoading);
}

TEST(CloudServices, AThrottledFetchChangesNoRuleAndStartsNothing) {
  RuleSource source(Source::File, R"({"MaxRevive": 9})");
  CloudWorld world(Options(source.url()));
  // The service allows five source fetches an hour; spend them before the game asks.
  RemoteConfigService& service = *world.services.services->view().remoteConfig;
  // Each fetch is waited for, so all five are finished before the first frame and the game's own
  // request is the sixth of the hour.
  for (int i = 0; i < 5; ++i) {
    sdktest::Answer<FetchInfo> answer;
    service.Fetch(std::chrono::seconds(0), answer.Fn());
    ASSERT_TRUE(answer.Wait());
  }
  LogCapture log;
  ASSERT_TRUE(world.RunUntilRemoteSettled());
  world.Settle();
  EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::UnkownError);
  FetchInfo info = service.lastFetchInfo();
  // Checked before the end time is used, since the expected log line is built from a time that
  // belongs to a throttled fetch.
  ASSERT_EQ(info.failureReason, FetchFailureReason::Throttled);
  EXPECT_EQ(log.Count("[Cloudry Remote] Fetch throttled until " +
                      FormatIso8601Utc(info.throttledEndTime)),
            1u);
  EXPECT_FALSE(world.controller->adnovaLoading);
  // Even the scene's defaults are not copied in. The record stays as it was, which is how rules
  // saved by an earlier run can stay in force.
  EXPECT_EQ(world.controller->_player.remoteConfig, RemoteConfig{});
  EXPECT_TRUE(world.services.Events().empty());
}

TEST(CloudServices, AFailedFetchIsLoggedAndStartsNothing) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // One half of each answer is good: the first has a valid body under status 500, the second has
  // status 200 with a body that cannot be parsed. Either fault alone must fail the fetch.
  const Case cases[] = {{"server error", 500, "{}"}, {"not JSON", 200, "ShowInter=false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(LoopbackHttpServer::Reply(c.status, c.body));
    CloudWorld world(Options(server.Url()));
    LogCapture log;
    ASSERT_TRUE(world.RunUntilRemoteSettled());
    world.Settle();
    EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::UnkownError);
    EXPECT_EQ(log.Count("[Cloudry Remote] Fetch failed for unknown reason"), 1u);
    EXPECT_FALSE(world.controller->adnovaLoading);
    EXPECT_EQ(world.controller->_player.remoteConfig, RemoteConfig{});
  }
}

TEST(CloudServices, AFailedDependencyCheckSendsNoEventAndFetchesNothing) {
  LoopbackHttpServer server(LoopbackHttpServer::Reply(200, R"({"ShowInter": false})"));
  CloudWorld world(Options(server.Url(), /*analytics=*/false));
  LogCapture log;
  // Waits on AnalyticStatus, because the fetch is not started after a failed check and
  // RemoteStatus would not leave Initialing.
  ASSERT_TRUE(world.RunUntil(
      [] { return CloudServices::AnalyticStatus.load() == CloudServicesStatus::UnkownError; }));
  world.Settle();
  AnalyticsLogger::LevelStart(1, 1, 1);
  AnalyticsLogger::RegularEvent("Fetch_remote_success", 0);
  // Gives anything with a delay in engine time the chance to start before the absence of requests
  // and events is checked.
  world.shell.engine.RunSeconds(5);
  EXPECT_TRUE(log.Contains("[Cloudry] Could not resolve all Cloudry dependencies: "));
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::Initialing);
  EXPECT_FALSE(world.controller->adnovaLoading);
  EXPECT_TRUE(world.services.Events().empty());
}

TEST(CloudServices, StatusFollowsTheLiveObject) {
  ASSERT_EQ(CloudServices::Instance, nullptr);
  EXPECT_EQ(CloudServices::Status(), CloudServicesStatus::Faulted);
  // Must be harmless without an object. The new object below still starts as UnAvailable, so this
  // value is not kept for it.
  CloudServices::SetStatus(CloudServicesStatus::Success);  // no live object: nothing to set
  {
    // The scope ends the engine and the object with it, which has to clear Instance again.
    Engine engine;
    CloudServices* cloud = engine.CreateObject("CloudServices")->AddComponent<CloudServices>();
    EXPECT_EQ(CloudServices::Instance, cloud);
    EXPECT_EQ(CloudServices::Status(), CloudServicesStatus::UnAvailable);
    CloudServices::SetStatus(CloudServicesStatus::Checking);
    // This status belongs to the object and goes with it, unlike the static AnalyticStatus and
    // RemoteStatus.
    EXPECT_EQ(cloud->status, CloudServicesStatus::Checking);
  }
  EXPECT_EQ(CloudServices::Instance, nullptr);
  EXPECT_EQ(CloudServices::Status(), CloudServicesStatus::Faulted);
}

TEST(CloudServices, AnAnswerForAnObjectThatIsGoneIsDropped) {
  RuleSource source(Source::File, R"({"ShowInter": false})");
  CloudWorld world(Options(source.url()));
  world.shell.engine.RunFrames(1);  // InitCloudry asked; the answer is on its way
  world.shell.engine.Destroy(&world.cloud->gameObject());
  world.Settle();
  // The controller is still alive and could have taken the rules, so its unchanged state shows
  // that the answer was dropped and not merely left without a target.
  EXPECT_FALSE(world.controller->adnovaLoading);
  EXPECT_EQ(world.controller->_player.remoteConfig, RemoteConfig{});
}

TEST(CloudServices, DefaultsMapHoldsTheTwentyThreeKeysTyped) {
  auto map = CloudServices::DefaultsMap(SceneDefaults());
  EXPECT_EQ(map.size(), 23u);
  // std::get throws when the map holds another type, so these lines check the type as well as the
  // value: int rules are held as int64_t and float rules as double.
  EXPECT_EQ(std::get<bool>(map.at("UseLumora")), false);
  EXPECT_EQ(std::get<int64_t>(map.at("MaxRevive")), 2);
  EXPECT_EQ(std::get<double>(map.at("DurationBetweenAds")), 20.0);
}

TEST(CloudServices, RelativeFileAddressesResolveUnderTheAssetsFolder) {
  // The space in the folder name is deliberate: it must come out as %20 in the resolved address.
  const std::filesystem::path assets = "/opt/stunt line/assets";
  EXPECT_EQ(ResolveRemoteConfigUrl("file:remote-config.json", assets),
            "file:///opt/stunt%20line/assets/remote-config.json");
  // In the URL standard, "rules" would be the host here. The resolver treats it as the first
  // folder of a relative path, and leaves an address with three slashes unchanged.
  EXPECT_EQ(ResolveRemoteConfigUrl("file://rules/a.json", assets),
            "file:///opt/stunt%20line/assets/rules/a.json");
  EXPECT_EQ(ResolveRemoteConfigUrl("file:///etc/rules.json", assets), "file:///etc/rules.json");
  EXPECT_EQ(ResolveRemoteConfigUrl("https://example.com/r.json", assets),
            "https://example.com/r.json");
  // An empty address stays empty and is not turned into the assets folder itself.
  EXPECT_EQ(ResolveRemoteConfigUrl("", assets), "");
  // The result is an address the service accepts.
  EXPECT_TRUE(CheckConfigSource(ResolveRemoteConfigUrl("file:remote-config.json", assets)).ok);
}

}  // namespace
