/*
 * Checks that analytics events and ad revenue reports reach a file as one JSON object per line,
 * and what becomes of those that cannot. Each test has its own scratch folder and a manual clock,
 * so times and contents can be compared exactly. The usual path is Config, then Check, which waits
 * for the dependency check that lets LogEvent through, then Flush or the end of the service before
 * the file is read, because a writer empties a queue in the background. Attribution shares the
 * event file of analytics but does not wait for that check.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/log.h"
#include "platform/sdk/analytics_service.h"
#include "platform/sdk/attribution_service.h"
#include "platform/sdk/sdk_test_support.h"

using namespace sdktest;
using nlohmann::json;

namespace {

const UtcTimePoint kStart = *ParseIso8601Utc("2026-12-23T08:30:00Z");

// The function from clock.Fn() follows later Advance calls, so the tests declare the clock before
// the service that uses it.
AnalyticsConfig Config(const std::filesystem::path& dir, const ManualClock& clock) {
  AnalyticsConfig c;
  c.dataDir = dir;
  c.clock = clock.Fn();
  return c;
}

// Turns the asynchronous check into a blocking call. It uses EXPECT_TRUE because ASSERT_TRUE
// cannot be used in a function that returns a value.
DependencyStatus Check(AnalyticsService& service) {
  Answer<DependencyStatus> answer;
  service.CheckAndFixDependencies(answer.Fn());
  EXPECT_TRUE(answer.Wait());
  return answer.value();
}

std::vector<json> ReadEvents(const std::filesystem::path& file) {
  std::vector<json> events;
  // json::parse throws on a broken line, so reading a file back also proves that its lines are
  // whole JSON values.
  for (const auto& line : ReadLines(file)) events.push_back(json::parse(line));
  return events;
}

TEST(AnalyticsService, WritesOneTypedObjectPerLine) {
  ScratchDir dir;
  ManualClock clock(kStart);
  AnalyticsService service(Config(dir.path(), clock));
  ASSERT_EQ(Check(service), DependencyStatus::Available);
  EXPECT_TRUE(service.ready());

  // The C++ type of each value picks its "type" in the file: text gives string, int64_t gives int
  // and a floating-point number gives double.
  service.LogEvent("Level_all_start",
                   {{"mode_id", "1"}, {"level_id", int64_t{7}}, {"ratio", 0.25}});
  // Both events are flushed together later, yet the first must keep 08:30:00.000 and the second
  // get 08:30:01.500: an event is stamped when logged, not when written.
  clock.Advance(std::chrono::milliseconds(1500));
  service.LogEvent("Openad_call");
  // Bytes from ad networks may be anything; the line must stay one valid JSON object.
  service.LogEvent("odd\n\"name\"", {{"bad", std::string("a\xff\nb")}});
  service.Flush();

  auto lines = ReadLines(dir.path() / AnalyticsService::kFileName);
  ASSERT_EQ(lines.size(), 3u);
  json first = json::parse(lines[0]);
  EXPECT_EQ(first["time"], "2026-12-23T08:30:00.000Z");
  EXPECT_EQ(first["name"], "Level_all_start");
  json expected = json::parse(R"([{"name":"mode_id","type":"string","value":"1"},
                                  {"name":"level_id","type":"int","value":7},
                                  {"name":"ratio","type":"double","value":0.25}])");
  EXPECT_EQ(first["params"], expected);
  json second = json::parse(lines[1]);
  EXPECT_EQ(second["time"], "2026-12-23T08:30:01.500Z");
  // An event without parameters still has the key, with an empty array.
  EXPECT_EQ(second["params"], json::array());
  json third = json::parse(lines[2]);
  EXPECT_EQ(third["name"], "odd\n\"name\"");
  // The byte 0xff is not valid UTF-8 and becomes U+FFFD, whose three bytes are ef bf bd. The
  // newline survives because JSON escapes it, which also keeps the event on one line.
  EXPECT_EQ(third["params"][0]["value"], "a\xef\xbf\xbd\nb");
}

TEST(AnalyticsService, WritesNothingBeforeTheDependencyCheckSucceeds) {
  ScratchDir dir;
  ManualClock clock(kStart);
  AnalyticsService service(Config(dir.path(), clock));
  service.LogEvent("early");
  service.LogEvent("early");
  service.Flush();
  EXPECT_FALSE(service.ready());
  // No value means that no check has finished yet, which differs from a check that failed.
  EXPECT_FALSE(service.dependencyStatus().has_value());
  EXPECT_EQ(service.droppedNotReady(), 2u);
  EXPECT_TRUE(ReadLines(service.filePath()).empty());

  ASSERT_EQ(Check(service), DependencyStatus::Available);
  service.LogEvent("late");
  service.Flush();
  auto events = ReadEvents(service.filePath());
  ASSERT_EQ(events.size(), 1u);  // the early ones are lost, not queued
  EXPECT_EQ(events[0]["name"], "late");
}

TEST(AnalyticsService, FailedDependencyCheckKeepsAnalyticsOff) {
  ScratchDir dir;
  ManualClock clock(kStart);
  {
    AnalyticsConfig c = Config(dir.path(), clock);
    c.available = false;  // --no-analytics
    AnalyticsService service(c);
    EXPECT_EQ(Check(service), DependencyStatus::UnavailableDisabled);
    EXPECT_STREQ(DependencyStatusName(DependencyStatus::UnavailableDisabled),
                 "UnavailableDisabled");
    service.LogEvent("never");
    service.Flush();
    EXPECT_EQ(service.droppedNotReady(), 1u);
  }
  // Looked at after the service is destroyed, when a writer would have had its last chance to
  // create the file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / AnalyticsService::kFileName));

  // A data "folder" that is a file: the service cannot work and says so.
  WriteText(dir.path() / "not-a-folder", "x");
  LogCapture log;
  // A folder cannot be created where a regular file stands, so the check reports a status here
  // instead of throwing.
  AnalyticsService broken(Config(dir.path() / "not-a-folder", clock));
  EXPECT_EQ(Check(broken), DependencyStatus::UnavailableOther);
  EXPECT_TRUE(log.Contains("analytics stays off"));
  EXPECT_FALSE(broken.ready());
}

// Many events logged quickly from several threads: after a normal shutdown every one is there.
TEST(AnalyticsService, NormalShutdownLosesNothing) {
  ScratchDir dir;
  ManualClock clock(kStart);
  constexpr int kThreads = 4, kEach = 2500;
  {
    AnalyticsConfig c = Config(dir.path(), clock);
    // A slow disk, so that lines are still queued when the service is destroyed.
    c.writerBeforeBatch = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    AnalyticsService service(c);
    ASSERT_EQ(Check(service), DependencyStatus::Available);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&service, t] {
        for (int i = 0; i < kEach; ++i)
          service.LogEvent("burst", {{"thread", int64_t{t}}, {"i", int64_t{i}}});
      });
    for (auto& th : threads) th.join();
    // The burst of 4 x 2500 = 10000 events has to fit the default queue; a drop here would make
    // the count below fail for a reason other than shutdown. There is no Flush on purpose: leaving
    // the scope must write whatever is queued.
    EXPECT_EQ(service.droppedQueueFull(), 0u);
  }
  auto events = ReadEvents(dir.path() / AnalyticsService::kFileName);
  ASSERT_EQ(events.size(), size_t{kThreads * kEach});
  std::vector<int> next(kThreads, 0);  // each thread's events arrive in its own order
  for (const auto& e : events) {
    // Parameters keep the order in which they were logged, so index 0 is the thread and index 1
    // its counter. Threads may interleave freely, but thread 2, say, must show 0, 1, 2 and so on.
    int t = e["params"][0]["value"].get<int>();
    EXPECT_EQ(e["params"][1]["value"].get<int>(), next[t]++);
  }
}

// With the writer held, a full queue drops new events, counts them and says so once.
TEST(AnalyticsService, FullQueueDropsCountsAndLogsOnce) {
  ScratchDir dir;
  ManualClock clock(kStart);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  LogCapture log;
  {
    AnalyticsConfig c = Config(dir.path(), clock);
    c.queueCapacity = 8;
    // The hook has to block before the writer takes anything from the queue. Only then do exactly
    // 8 of the 20 events fit and 12 get dropped; a writer that had freed slots would make the
    // numbers vary.
    c.writerBeforeBatch = [&] {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    };
    AnalyticsService service(c);
    ASSERT_EQ(Check(service), DependencyStatus::Available);
    for (int i = 0; i < 20; ++i) service.LogEvent("e", {{"i", int64_t{i}}});
    EXPECT_EQ(service.droppedQueueFull(), 12u);
    {
      std::lock_guard lock(m);
      // Must happen before the service goes out of scope, since its shutdown waits for the held
      // writer to write the queued events.
      release = true;
    }
    cv.notify_all();
  }
  auto events = ReadEvents(dir.path() / AnalyticsService::kFileName);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.back()["params"][0]["value"], 7);  // the first ones are kept
  EXPECT_EQ(log.Count("event queue full"), 1u);
}

TEST(AnalyticsService, RotatesAtTheCapAndKeepsAFewGenerations) {
  ScratchDir dir;
  ManualClock clock(kStart);
  const auto live = dir.path() / AnalyticsService::kFileName;
  // An earlier run left the file close to the cap: the first new line rotates it.
  const std::string old = std::string(960, 'x') + "\n";
  WriteText(live, old);

  AnalyticsConfig c = Config(dir.path(), clock);
  c.maxFileBytes = 1000;
  c.generations = 2;
  AnalyticsService service(c);
  ASSERT_EQ(Check(service), DependencyStatus::Available);
  service.LogEvent("first", {{"i", int64_t{0}}});
  service.Flush();
  EXPECT_EQ(ReadText(EventFileWriter::GenerationPath(live, 1)), old);
  EXPECT_EQ(ReadLines(live).size(), 1u);

  // At roughly 100 bytes a line these events fill more than the three files kept, so the oldest
  // ones, and the file of x characters, are pushed out.
  for (int i = 1; i < 60; ++i) service.LogEvent("event", {{"i", int64_t{i}}});
  service.Flush();
  EXPECT_EQ(EventFileWriter::GenerationPath(live, 1).filename(), "analytics.1.jsonl");
  ASSERT_TRUE(std::filesystem::exists(EventFileWriter::GenerationPath(live, 2)));
  EXPECT_FALSE(std::filesystem::exists(EventFileWriter::GenerationPath(live, 3)));
  // Oldest to newest: whole lines, each file within the cap, numbers running on to the last.
  std::vector<int> seen;
  // Generation 0 is the live file, and higher numbers are older.
  for (int n : {2, 1, 0}) {
    auto file = EventFileWriter::GenerationPath(live, n);
    EXPECT_LE(std::filesystem::file_size(file), 1000u);
    for (const auto& e : ReadEvents(file)) seen.push_back(e["params"][0]["value"].get<int>());
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 59);
  // The sequence may start anywhere, as old generations are deleted, but a gap inside it would
  // mean a line lost during a rotation.
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_EQ(seen[k], seen[k - 1] + 1);
}

TEST(AttributionService, StartsOnceAndReportsToTheEventFile) {
  ScratchDir dir;
  ManualClock clock(kStart);
  AnalyticsService analytics(Config(dir.path(), clock));  // never checked: reports still go out
  AttributionService attribution({analytics.eventFile(), clock.Fn()});
  AdRevenueReport report;
  report.source = "medixnet";
  report.networkType = AdRevenueNetworkType::MedixHub;
  report.revenue = MicrosToUnits(1'250'000);
  report.extras = {{"AdUnitID", "Rewarded"}};

  LogCapture log;
  EXPECT_FALSE(attribution.LogAdRevenue(report));  // not started yet
  EXPECT_TRUE(attribution.StartAdRevenue());
  // The second start is refused without undoing the first: reports are still accepted afterwards.
  EXPECT_FALSE(attribution.StartAdRevenue());
  EXPECT_TRUE(attribution.adRevenueStarted());
  EXPECT_TRUE(log.Contains("already started"));

  EXPECT_TRUE(attribution.LogAdRevenue(report));
  AdRevenueReport bad = report;
  bad.currency = "usd";
  EXPECT_FALSE(attribution.LogAdRevenue(bad));
  bad = report;
  bad.revenue = std::nan("");
  EXPECT_FALSE(attribution.LogAdRevenue(bad));
  // The three are the report before the start, the lower-case currency and the NaN revenue. None
  // of them reaches the file, which holds the one good report.
  EXPECT_EQ(attribution.reportsRefused(), 3u);

  analytics.Flush();
  auto events = ReadEvents(analytics.filePath());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], AttributionService::kEventName);
  // The fixed parameters come first and the extras follow. The revenue of 1'250'000 micros is
  // written as 1.25, and the currency, which the report left unset, as USD.
  json expected = json::parse(R"([{"name":"source","type":"string","value":"medixnet"},
                                  {"name":"network_type","type":"string","value":"medixhub"},
                                  {"name":"revenue","type":"double","value":1.25},
                                  {"name":"currency","type":"string","value":"USD"},
                                  {"name":"AdUnitID","type":"string","value":"Rewarded"}])");
  EXPECT_EQ(events[0]["params"], expected);
}

}  // namespace
