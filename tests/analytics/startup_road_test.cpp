// The real main scene run headless through the command line, with the services in a fresh data
// folder: what reaches the event file and the save record across two starts.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "analytics_test_support.h"
#include "app/cli.h"
#include "game/date_time.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "platform/app/application.h"
#include "platform/app/settings.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "platform/sdk/config_source.h"
#include "platform/sdk/remote_config_service.h"
#include "scenes/scene_registry.h"

using analyticstest::Names;
using analyticstest::ReadEvents;
using sdktest::LoopbackHttpServer;
using sdktest::ScratchDir;

namespace {

int RunGameCli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunCommandLine(args, out, err);
  EXPECT_EQ(code, 0) << err.str();
  return code;
}

// The stored record's remote rules, as the save tool shows them.
nlohmann::json StoredRules(const std::filesystem::path& dataDir) {
  std::ostringstream out, err;
  if (RunCommandLine({"save", "show", "--data-dir", dataDir.string()}, out, err) != 0) return {};
  return nlohmann::json::parse(out.str())["remoteConfig"];
}

std::vector<std::string> Headless(const ScratchDir& data, const std::filesystem::path& log,
                                  std::vector<std::string> extra) {
  std::vector<std::string> args = {"--headless",         "--seconds", "8",         "--data-dir",
                                   data.path().string(), "--log",     log.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// One start of the real main scene on a data folder, set up as the runner does; frames run
// until the services have answered, since they answer in real time from their own threads.
class MainSceneRun {
 public:
  MainSceneRun(const std::filesystem::path& dataDir, ServiceOptions options, bool online)
      : store(dataDir / SqlitePreferenceStore::kFileName) {
    engine.application().identifier = kAppId;
    engine.application().SetReachable(online);
    Utility::Bind(&store, kAppId, dataDir);
    DateTime::SetClock([this] { return DateTime::FromSystemClock(engine.UtcNow()); });
    options.dataDir = dataDir;
    options.isOnline = [this] { return engine.application().reachable(); };
    CloudServices::ResetStatics();
    services = std::make_unique<OwnedServices>(options);
    RegisterStuntlineScenes(engine);
    engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
  }
  ~MainSceneRun() {
    services.reset();
    DateTime::SetClock({});
    Utility::Unbind();
  }

  // Frames until the remote rules are applied or refused, then a few seconds more.
  bool RunUntilRemoteSettled() {
    bool settled = sdktest::WaitUntil([this] {
      engine.RunFrames(1);
      CloudServicesStatus s = CloudServices::RemoteStatus.load();
      return s == CloudServicesStatus::Initialized || s == CloudServicesStatus::UnkownError;
    });
    engine.RunSeconds(3);
    return settled;
  }

  static constexpr const char* kAppId = "com.stuntline.game";
  SqlitePreferenceStore store;
  Engine engine;
  std::unique_ptr<OwnedServices> services;  // after the engine: stopped before it goes
};

TEST(StartupRoad, FetchedRulesAreSentAppliedAndKeptForAnOfflineStart) {
  ScratchDir data;
  LoopbackHttpServer server(
      LoopbackHttpServer::Reply(200, R"({"DurationBetweenAds": 45, "MaxRevive": 5})"));
  ServiceOptions options;
  options.remoteConfigUrl = server.Url();
  {
    MainSceneRun run(data.path(), options, /*online=*/true);
    ASSERT_TRUE(run.RunUntilRemoteSettled());
    EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::Initialized);
  }
  EXPECT_EQ(server.requests(), 1);
  std::vector<analyticstest::SentEvent> events =
      ReadEvents(data.path() / AnalyticsService::kFileName);
  // The start-up road sends, in order: the fetch milestone once the rules are in.
  EXPECT_EQ(Names(events), (std::vector<std::string>{"Fetch_remote_success"}));
  nlohmann::json rules = StoredRules(data.path());
  EXPECT_EQ(rules["DurationBetweenAds"], 45.0);
  EXPECT_EQ(rules["MaxRevive"], 5);
  EXPECT_EQ(rules["InterStartFromLevel"], 100);  // not on the server: the registered default

  // The second start has no network: the fetch fails and the saved rules stay in force.
  {
    LogCapture log;
    MainSceneRun run(data.path(), options, /*online=*/false);
    ASSERT_TRUE(run.RunUntilRemoteSettled());
    EXPECT_EQ(CloudServices::RemoteStatus.load(), CloudServicesStatus::UnkownError);
    EXPECT_TRUE(log.Contains("[Cloudry Remote] Fetch failed for unknown reason"));
    ASSERT_NE(GameController::Instance, nullptr);
    EXPECT_FLOAT_EQ(GameController::Instance->_player.remoteConfig.DurationBetweenAds, 45.0f);
  }
  EXPECT_EQ(server.requests(), 1);
  rules = StoredRules(data.path());
  EXPECT_EQ(rules["DurationBetweenAds"], 45.0);
  EXPECT_EQ(rules["MaxRevive"], 5);
}

TEST(StartupRoad, NoAnalyticsMeansNoEventAndNoFetch) {
  ScratchDir data;
  LoopbackHttpServer server(LoopbackHttpServer::Reply(200, R"({"MaxRevive": 9})"));
  ServiceOptions options;
  options.remoteConfigUrl = server.Url();
  options.analyticsAvailable = false;
  {
    MainSceneRun run(data.path(), options, /*online=*/true);
    ASSERT_TRUE(sdktest::WaitUntil([&] {
      run.engine.RunFrames(1);
      return CloudServices::AnalyticStatus.load() == CloudServicesStatus::UnkownError;
    }));
    run.engine.RunSeconds(5);
  }
  EXPECT_EQ(server.requests(), 0);
  for (const auto& e : ReadEvents(data.path() / AnalyticsService::kFileName))
    EXPECT_EQ(e.name, "ad_revenue_report") << "an analytics event left: " << e.name;
  EXPECT_EQ(StoredRules(data.path())["MaxRevive"], 3);
}

TEST(StartupRoad, TheShippedRulesFileIsFoundUnderTheAssets) {
  SettingsResult settings = LoadAppSettings(FindAssetsDir() / "settings.json");
  ASSERT_TRUE(settings.settings) << settings.error;
  RemoteConfigUrlSetting setting = ReadRemoteConfigUrl(settings.settings->raw);
  ASSERT_TRUE(setting.error.empty()) << setting.error;
  ServiceOptions options;
  options.remoteConfigUrl = ResolveRemoteConfigUrl(setting.url, FindAssetsDir());
  ConfigSourceCheck check = CheckConfigSource(options.remoteConfigUrl);
  ASSERT_TRUE(check.ok) << check.error;
  nlohmann::json shipped = nlohmann::json::parse(sdktest::ReadText(check.source.path));
  EXPECT_EQ(shipped.size(), 23u);
  ScratchDir data;
  {
    MainSceneRun run(data.path(), options, /*online=*/true);
    ASSERT_TRUE(run.RunUntilRemoteSettled());
  }
  // The shipped file sets these away from a new record's values.
  nlohmann::json rules = StoredRules(data.path());
  EXPECT_EQ(rules["InterStartFromLevel"], 3);
  EXPECT_EQ(rules["DurationBetweenAds"], 30.0);
}

TEST(StartupRoad, TheCommandLineTakesTheServiceOptions) {
  ScratchDir data, logs;
  EXPECT_EQ(
      RunGameCli(Headless(data, logs.path() / "run.log",
                          {"--no-analytics", "--remote-config", "file:///no/such/rules.json"})),
      0);
  for (const auto& e : ReadEvents(data.path() / AnalyticsService::kFileName))
    EXPECT_EQ(e.name, "ad_revenue_report") << "an analytics event left: " << e.name;
}

}  // namespace
