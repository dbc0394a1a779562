#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/sdk/remote_config_service.h"
#include "platform/sdk/sdk_test_support.h"

using namespace sdktest;
using namespace std::chrono_literals;

namespace {

const UtcTimePoint kStart = *ParseIso8601Utc("2026-12-23T08:30:00Z");

class RemoteConfigTest : public ::testing::Test {
 protected:
  RemoteConfigConfig Config(const std::string& url) {
    RemoteConfigConfig c;
    c.dataDir = dir_.path() / "data";
    c.sourceUrl = url;
    c.clock = clock_.Fn();
    c.isOnline = [this] { return online_.load(); };
    return c;
  }
  std::string FileSource(const std::string& json) {
    WriteText(dir_.path() / "server.json", json);
    return "file://" + (dir_.path() / "server.json").string();
  }
  static FetchInfo Fetch(RemoteConfigService& s, std::chrono::seconds cacheAge = 0s) {
    Answer<FetchInfo> answer;
    s.Fetch(cacheAge, answer.Fn());
    EXPECT_TRUE(answer.Wait());
    return answer.value();
  }
  static bool Activate(RemoteConfigService& s) {
    Answer<bool> answer;
    s.Activate(answer.Fn());
    EXPECT_TRUE(answer.Wait());
    return answer.value();
  }

  ScratchDir dir_;
  ManualClock clock_{kStart};
  std::atomic<bool> online_{true};
};

TEST(ConfigSource, AcceptsHttpsLoopbackHttpAndLocalFilesOnly) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://config.example.com/stuntline.json", true},
      {"http://127.0.0.1:8080/c.json", true},
      {"http://127.20.30.40/c.json", true},
      {"HTTP://LOCALHOST/c.json", true},
      {"http://[::1]:9000/c.json", true},
      {"file:///srv/stuntline/remote.json", true},
      {"file://localhost/srv/remote.json", true},
      {"http://example.com/c.json", false},      // plain http off this machine
      {"http://127.0.0.1.example.com/", false},  // looks loopback, is not
      {"http://localhost@example.com/", false},  // the host is after the @
      {"http://user:secret@127.0.0.1/", false},  // no credentials in addresses
      {"http://127.1/", true},                   // curl reads numeric shorthand as 127.0.0.1,
      {"http://0x7f.0.0.1/", true},              // so the check sees what curl connects to
      {"http://0x0a.0.0.1/", false},             // 10.0.0.1
      {"http://10.0.0.1/", false},
      {"ftp://127.0.0.1/c.json", false},
      {"file://fileserver/share/c.json", false},
      {"javascript:alert(1)", false},
      {"c.json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    ConfigSourceCheck check = CheckConfigSource(c.url);
    EXPECT_EQ(check.ok, c.ok) << c.url << " -> " << check.error;
    if (!c.ok) {
      EXPECT_FALSE(check.error.empty()) << c.url;
    }
  }
  EXPECT_EQ(CheckConfigSource("file:///srv/a%20b.json").source.path, "/srv/a b.json");
  EXPECT_EQ(CheckConfigSource("https://h.example/c.json?key=s3cret").source.shown,
            "https://h.example/c.json");
}

TEST(ConfigValue, ConvertsOnlyWhereTheMeaningSurvives) {
  auto v = [](ConfigScalar s) { return ConfigValue{s, ConfigValueSource::Remote}; };
  EXPECT_EQ(v(int64_t{45}).AsDouble(), 45.0);
  EXPECT_EQ(v(45.0).AsInt64(), 45);
  EXPECT_EQ(v(2.5).AsInt64(), std::nullopt);  // a fraction is not a whole number
  EXPECT_EQ(v(1e300).AsInt64(), std::nullopt);
  EXPECT_EQ(v(std::string("45")).AsInt64(), 45);
  EXPECT_EQ(v(std::string("-3.0")).AsInt64(), -3);
  EXPECT_EQ(v(std::string("4x")).AsInt64(), std::nullopt);
  EXPECT_EQ(v(std::string("0.5")).AsDouble(), 0.5);
  EXPECT_EQ(v(std::string("True")).AsBool(), true);
  EXPECT_EQ(v(std::string("off")).AsBool(), false);
  EXPECT_EQ(v(std::string("maybe")).AsBool(), std::nullopt);
  EXPECT_EQ(v(int64_t{0}).AsBool(), false);
  EXPECT_EQ(v(true).AsInt64(), std::nullopt);
  EXPECT_EQ(v(true).AsString(), "true");
  EXPECT_EQ(v(0.1).AsString(), "0.1");
  ConfigValue none;  // static: the zero of each type
  EXPECT_EQ(none.AsBool(), false);
  EXPECT_EQ(none.AsInt64(), 0);
  EXPECT_EQ(none.AsString(), "");
}

TEST(RemoteConfigSettings, ReadsTheUrlSection) {
  using nlohmann::json;
  EXPECT_EQ(
      ReadRemoteConfigUrl(json::parse(R"({"remoteConfig":{"url":"https://a.example/c"}})")).url,
      "https://a.example/c");
  auto absent = ReadRemoteConfigUrl(json::parse(R"({"network":{}})"));
  EXPECT_TRUE(absent.url.empty());
  EXPECT_TRUE(absent.error.empty());
  EXPECT_EQ(ReadRemoteConfigUrl(json::parse(R"({"remoteConfig":{"url":5}})")).error,
            "/remoteConfig/url: expected a string");
  EXPECT_EQ(ReadRemoteConfigUrl(json::parse(R"({"remoteConfig":[]})")).error,
            "/remoteConfig: expected an object");
}

// Defaults answer until fetched values are activated; a second activation has nothing new.
TEST_F(RemoteConfigTest, FetchActivateAndReadWithSources) {
  RemoteConfigService s(Config(FileSource(R"({"ShowInter": false, "DurationBetweenAds": 45})")));
  EXPECT_EQ(s.lastFetchInfo().status, LastFetchStatus::NoFetchYet);
  Answer<bool> defaultsSet;
  s.SetDefaults(
      {{"ShowInter", true}, {"MaxRevive", int64_t{3}}, {"DurationBetweenAds", int64_t{0}}},
      [&] { defaultsSet.Fn()(true); });
  EXPECT_EQ(s.GetValue("MaxRevive").AsInt64(), 3);  // visible at once
  EXPECT_TRUE(defaultsSet.Wait());

  FetchInfo info = Fetch(s);
  EXPECT_EQ(info.status, LastFetchStatus::Success);
  EXPECT_EQ(info.fetchTime, kStart);
  EXPECT_EQ(s.GetValue("ShowInter").source, ConfigValueSource::Default);  // fetched, not active

  EXPECT_TRUE(Activate(s));
  ConfigValue showInter = s.GetValue("ShowInter");
  EXPECT_EQ(showInter.source, ConfigValueSource::Remote);
  EXPECT_EQ(showInter.AsBool(), false);
  EXPECT_EQ(s.GetValue("DurationBetweenAds").AsInt64(), 45);
  EXPECT_EQ(s.GetValue("MaxRevive").source, ConfigValueSource::Default);
  EXPECT_EQ(s.GetValue("Unheard").source, ConfigValueSource::Static);
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"DurationBetweenAds", "MaxRevive", "ShowInter"}));

  EXPECT_FALSE(Activate(s));  // nothing new: still an answer, not a failure
  EXPECT_EQ(s.lastFetchInfo().status, LastFetchStatus::Success);
}

TEST_F(RemoteConfigTest, CacheAgeAnswersFromRecentValuesWithoutAskingTheSource) {
  std::string url = FileSource(R"({"LevelRate": 5})");
  RemoteConfigService s(Config(url));
  ASSERT_EQ(Fetch(s).status, LastFetchStatus::Success);
  ASSERT_TRUE(Activate(s));
  WriteText(dir_.path() / "server.json", R"({"LevelRate": 9})");

  clock_.Advance(10min);
  FetchInfo cached = Fetch(s, 1h);
  EXPECT_EQ(cached.status, LastFetchStatus::Success);
  EXPECT_TRUE(cached.fromCache);
  EXPECT_FALSE(Activate(s));
  EXPECT_EQ(s.GetValue("LevelRate").AsInt64(), 5);

  FetchInfo fresh = Fetch(s);  // cache age 0: always the source
  EXPECT_FALSE(fresh.fromCache);
  EXPECT_TRUE(Activate(s));
  EXPECT_EQ(s.GetValue("LevelRate").AsInt64(), 9);
}

// More than five source fetches in an hour are throttled until the oldest one is an hour old.
TEST_F(RemoteConfigTest, ThrottlesTheSixthFetchInAnHour) {
  RemoteConfigService s(Config(FileSource(R"({"a": 1})")));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Fetch(s).status, LastFetchStatus::Success) << i;
    clock_.Advance(1min);
  }
  LogCapture log;
  FetchInfo throttled = Fetch(s);
  EXPECT_EQ(throttled.status, LastFetchStatus::Failure);
  EXPECT_EQ(throttled.failureReason, FetchFailureReason::Throttled);
  EXPECT_EQ(throttled.throttledEndTime, kStart + 1h);
  EXPECT_EQ(s.lastFetchInfo().failureReason, FetchFailureReason::Throttled);
  EXPECT_TRUE(log.Contains("throttled until 2026-12-23T09:30:00.000Z"));

  clock_.Advance(55min);  // kStart + 1h: the first fetch has left the window
  EXPECT_EQ(Fetch(s).status, LastFetchStatus::Success);
  EXPECT_EQ(Fetch(s).failureReason, FetchFailureReason::Throttled);
}

TEST_F(RemoteConfigTest, BadSourcesAndBadAnswersFailWithAReason) {
  LogCapture log;
  RemoteConfigService refused(Config("http://config.example.com/c.json"));
  EXPECT_NE(refused.sourceError().find("only accepted on this machine"), std::string::npos);
  EXPECT_TRUE(log.Contains("refused the source"));
  FetchInfo info = Fetch(refused);
  EXPECT_EQ(info.status, LastFetchStatus::Failure);
  EXPECT_EQ(info.failureReason, FetchFailureReason::Error);
  EXPECT_EQ(info.error, refused.sourceError());

  struct Case {
    const char* body;
    const char* error;
  };
  for (const Case& c :
       {Case{"{not json", "not valid JSON"}, Case{"[1,2]", "expected a JSON object"}}) {
    RemoteConfigService s(Config(FileSource(c.body)));
    s.SetDefaults({{"ShowInter", true}});
    FetchInfo bad = Fetch(s);
    EXPECT_EQ(bad.failureReason, FetchFailureReason::Error) << c.body;
    EXPECT_NE(bad.error.find(c.error), std::string::npos) << bad.error;
    EXPECT_FALSE(Activate(s));
    EXPECT_EQ(s.GetValue("ShowInter").source, ConfigValueSource::Default);
  }

  RemoteConfigService missing(Config("file://" + (dir_.path() / "absent.json").string()));
  EXPECT_NE(Fetch(missing).error.find("no such file"), std::string::npos);
}

TEST_F(RemoteConfigTest, FetchesOverHttpFromLoopback) {
  LoopbackHttpServer server({200, R"({"MaxRevive": 5, "UseTutorial": false})"});
  RemoteConfigService s(Config(server.Url()));
  FetchInfo info = Fetch(s);
  ASSERT_EQ(info.status, LastFetchStatus::Success) << info.error;
  EXPECT_TRUE(Activate(s));
  EXPECT_EQ(s.GetValue("MaxRevive").AsInt64(), 5);
  EXPECT_EQ(s.GetValue("UseTutorial").AsBool(), false);
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(RemoteConfigTest, HttpFailuresAreReported) {
  struct Case {
    LoopbackHttpServer::Reply reply;
    const char* error;
  };
  const Case cases[] = {
      {{500, "{}"}, "HTTP status 500"},
      {{200, std::string(5000, ' ') + "{}"}, "larger than 4096 bytes"},
      // A redirect may only lead to https, not to plain http, even on this machine.
      {{302, "", "Location: http://127.0.0.1:1/elsewhere\r\n"}, "not https"},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server(c.reply);
    RemoteConfigConfig config = Config(server.Url());
    config.limits.maxBytes = 4096;
    RemoteConfigService s(config);
    FetchInfo info = Fetch(s);
    EXPECT_EQ(info.status, LastFetchStatus::Failure) << c.error;
    EXPECT_NE(info.error.find(c.error), std::string::npos) << info.error;
  }
}

TEST_F(RemoteConfigTest, SilentServerTimesOut) {
  LoopbackHttpServer server({200, "", "", /*hang=*/true});
  RemoteConfigConfig config = Config(server.Url());
  config.limits.timeout = 200ms;
  RemoteConfigService s(config);
  FetchInfo info = Fetch(s);
  EXPECT_EQ(info.failureReason, FetchFailureReason::Error);
  EXPECT_NE(info.error.find("timed out"), std::string::npos) << info.error;
}

// Destroying the service while a transfer hangs cancels it; its callback never runs afterwards.
TEST_F(RemoteConfigTest, DestructionCancelsAHangingFetch) {
  LoopbackHttpServer server({200, "", "", /*hang=*/true});
  RemoteConfigConfig config = Config(server.Url());
  config.limits.timeout = std::chrono::minutes(5);
  auto alive = std::make_shared<std::atomic<bool>>(true);
  auto lateCalls = std::make_shared<std::atomic<int>>(0);
  {
    RemoteConfigService s(config);
    s.Fetch(0s, [alive, lateCalls](const FetchInfo&) {
      if (!alive->load()) ++*lateCalls;
    });
    ASSERT_TRUE(WaitUntil([&] { return server.requests() == 1; }));
    EXPECT_EQ(s.lastFetchInfo().status, LastFetchStatus::Pending);
  }
  alive->store(false);
  EXPECT_EQ(lateCalls->load(), 0);
}

// The next start without network keeps the last fetched rules.
TEST_F(RemoteConfigTest, ActiveValuesSurviveARestartOffline) {
  {
    RemoteConfigService first(Config(FileSource(R"({"ShowInter": false, "Name": "gt"})")));
    ASSERT_EQ(Fetch(first).status, LastFetchStatus::Success);
    ASSERT_TRUE(Activate(first));
  }
  online_ = false;
  RemoteConfigService second(Config(FileSource(R"({"ShowInter": true})")));
  second.SetDefaults({{"ShowInter", true}});
  EXPECT_EQ(second.GetValue("ShowInter").source, ConfigValueSource::Remote);
  EXPECT_EQ(second.GetValue("ShowInter").AsBool(), false);
  EXPECT_EQ(second.GetValue("Name").AsString(), "gt");
  FetchInfo info = Fetch(second);
  EXPECT_EQ(info.failureReason, FetchFailureReason::Error);
  EXPECT_EQ(info.error, "no network");
  EXPECT_EQ(info.fetchTime, kStart);  // when the values in force were fetched
  EXPECT_FALSE(Activate(second));
  EXPECT_EQ(second.GetValue("ShowInter").AsBool(), false);
}

TEST_F(RemoteConfigTest, DamagedStoredValuesAreIgnoredWithAWarning) {
  std::filesystem::create_directories(dir_.path() / "data");
  WriteText(dir_.path() / "data" / RemoteConfigService::kFileName, "{\"values\": [tru");
  LogCapture log;
  RemoteConfigService s(Config(FileSource(R"({"a": 1})")));
  s.SetDefaults({{"a", int64_t{0}}});
  EXPECT_TRUE(log.Contains("ignoring"));
  EXPECT_EQ(s.GetValue("a").source, ConfigValueSource::Default);
  ASSERT_EQ(Fetch(s).status, LastFetchStatus::Success);
  ASSERT_TRUE(Activate(s));  // the next activation writes a sound file over it
  RemoteConfigService again(Config(FileSource(R"({"a": 1})")));
  EXPECT_EQ(again.GetValue("a").AsInt64(), 1);
}

}  // namespace
