#pragma once
// Stand-in for the analytics half of the cloud SDK: a dependency check, then events with typed
// parameters written to <data>/analytics.jsonl (see event_file_writer.h for the line shape).
// Nothing is written until the dependency check has succeeded; events logged before that are
// counted and dropped, as the real service loses them. Callbacks arrive on the service's worker
// thread: hand them to the main thread (engine.mainThread().Post) before touching game state.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/app/utc_time.h"
#include "platform/sdk/event_file_writer.h"
#include "platform/sdk/sdk_worker.h"

// The answer of the dependency check.
enum class DependencyStatus {
  Available,            // events may be logged
  UnavailableDisabled,  // switched off by configuration (--no-analytics)
  UnavailableOther,     // the service cannot work here (no usable data folder)
};
const char* DependencyStatusName(DependencyStatus status);  // "Available", ...

// The service's own event and parameter names, for events every game sends alike.
namespace AnalyticsNames {
inline constexpr const char* EventLevelUp = "level_up";
inline constexpr const char* ParamLevel = "level";
inline constexpr const char* ParamCharacter = "character";
inline constexpr const char* EventAdImpression = "ad_impression";
inline constexpr const char* ParamAdPlatform = "ad_platform";
inline constexpr const char* ParamAdSource = "ad_source";
inline constexpr const char* ParamAdFormat = "ad_format";
inline constexpr const char* ParamAdUnitName = "ad_unit_name";
inline constexpr const char* ParamCurrency = "currency";
inline constexpr const char* ParamValue = "value";
}  // namespace AnalyticsNames

struct AnalyticsConfig {
  std::filesystem::path dataDir;        // analytics.jsonl and its rotations live here
  bool available = true;                // false: the dependency check answers Disabled
  uint64_t maxFileBytes = 8ull << 20;   // rotation threshold of analytics.jsonl
  int generations = 3;                  // rotated files kept (analytics.1.jsonl newest)
  size_t queueCapacity = 32768;         // events waiting for the disk before drops begin
  std::function<UtcTimePoint()> clock;  // event times, called on any thread; system clock if empty
  std::function<void()> writerBeforeBatch;  // see EventFileConfig::beforeBatch (tests only)
};

class AnalyticsService {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  explicit AnalyticsService(AnalyticsConfig config);
  ~AnalyticsService();  // no callback after this; queued events are written before it returns
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // ---- dependency check ----------------------------------------------------------------------
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done);  // answers on worker
  std::optional<DependencyStatus> dependencyStatus() const;  // none until the check has answered
  bool ready() const;                                        // the check answered Available

  // ---- events (any thread, never waits for the disk) -----------------------------------------
  void LogEvent(std::string_view name, const std::vector<EventParameter>& params = {});
  void Flush();  // waits until every event logged so far is on disk (tests, shutdown paths)

  // ---- counters ------------------------------------------------------------------------------
  uint64_t droppedNotReady()
      const;  // events logged before a successful check (or after a failed one)
  uint64_t droppedQueueFull() const;  // events the writer had no room for

  // The event file, shared with the attribution service so both write the same lines.
  std::shared_ptr<EventFileWriter> eventFile() const { return writer_; }
  std::filesystem::path filePath() const { return config_.dataDir / kFileName; }

 private:
  DependencyStatus Check() const;
  UtcTimePoint Now() const;

  AnalyticsConfig config_;
  std::shared_ptr<EventFileWriter> writer_;
  std::atomic<int> status_{-1};  // -1: not checked yet, else a DependencyStatus
  std::atomic<uint64_t> droppedNotReady_{0};
  SdkWorker worker_{"analytics"};  // last: stopped first
};
