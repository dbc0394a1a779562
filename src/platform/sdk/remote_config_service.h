#pragma once
// Stand-in for the remote-configuration half of the cloud SDK: registered defaults, a fetch from
// the configured source (see config_source.h) with a cache age and a throttling rule, activation
// of the fetched values, and typed reads that say where each value came from. The active values
// are kept in <data>/remote-config.json, so a start without network keeps the last fetched rules.
// Callbacks arrive on the service's worker thread: hand them to the main thread before touching
// game state.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/app/utc_time.h"
#include "platform/sdk/config_source.h"
#include "platform/sdk/sdk_worker.h"

// ---- values ------------------------------------------------------------------------------------

using ConfigScalar = std::variant<bool, int64_t, double, std::string>;

enum class ConfigValueSource {
  Static,   // neither fetched nor registered: reads give false, 0, 0.0 or ""
  Default,  // from SetDefaults
  Remote,   // from the active fetched values
};
const char* ConfigValueSourceName(ConfigValueSource source);  // "static", "default", "remote"

// One key's value as stored, with conversions. A conversion that would lose meaning (a
// fractional number as a whole number, "abc" as a number) answers none.
struct ConfigValue {
  std::optional<ConfigScalar> value;  // none when Static
  ConfigValueSource source = ConfigValueSource::Static;

  std::string AsString() const;            // numbers in shortest round-trip form; bools true/false
  std::optional<bool> AsBool() const;      // numbers: non-zero; text: true/false/1/0/yes/no/on/off
  std::optional<int64_t> AsInt64() const;  // whole numbers only, also "45" and 45.0
  std::optional<double> AsDouble() const;  // numbers and numeric text
};

// ---- fetch status ------------------------------------------------------------------------------

enum class LastFetchStatus { NoFetchYet, Pending, Success, Failure };
enum class FetchFailureReason { None, Error, Throttled };
const char* LastFetchStatusName(LastFetchStatus status);        // "NoFetchYet", ...
const char* FetchFailureReasonName(FetchFailureReason reason);  // "None", "Error", "Throttled"

struct FetchInfo {
  LastFetchStatus status = LastFetchStatus::NoFetchYet;
  FetchFailureReason failureReason = FetchFailureReason::None;  // with Failure
  std::string error;                                            // with Error: what went wrong
  UtcTimePoint throttledEndTime{};  // with Throttled: when the source may be asked again
  UtcTimePoint fetchTime{};         // when the values now fetched arrived (epoch: never)
  bool fromCache = false;           // Success answered from values younger than the cache age
};

// ---- the service -------------------------------------------------------------------------------

struct RemoteConfigConfig {
  std::filesystem::path dataDir;        // remote-config.json lives here
  std::string sourceUrl;                // https://, loopback http:// or file://
  ConfigFetchLimits limits;             // timeout and answer size cap
  int maxFetchesPerHour = 5;            // more source fetches in an hour are throttled
  std::function<UtcTimePoint()> clock;  // any thread; system clock when empty
  std::function<bool()> isOnline;       // asked on the calling thread of Fetch; none: online
};

class RemoteConfigService {
 public:
  static constexpr const char* kFileName = "remote-config.json";

  explicit RemoteConfigService(RemoteConfigConfig config);  // loads remote-config.json
  ~RemoteConfigService();  // cancels a transfer in progress; no callback after this
  RemoteConfigService(const RemoteConfigService&) = delete;
  RemoteConfigService& operator=(const RemoteConfigService&) = delete;

  // ---- setting up ----------------------------------------------------------------------------
  // Replaces the defaults at once (reads see them on return); `done` runs on the worker.
  void SetDefaults(std::map<std::string, ConfigScalar> defaults, std::function<void()> done = {});
  const std::string& sourceError() const { return sourceError_; }  // why the address was refused

  // ---- fetching and activating (answers on the worker) ---------------------------------------
  // cacheAge 0 always asks the source; otherwise values fetched less than cacheAge ago answer.
  void Fetch(std::chrono::seconds cacheAge, std::function<void(const FetchInfo&)> done = {});
  // Makes the fetched values active and stores them. true: something new became active; false:
  // nothing new (already active, or nothing fetched) -- not a failure. When the values cannot be
  // kept for the next start they stay inactive and `failed` answers instead, with the reason.
  void Activate(std::function<void(bool activated)> done = {},
                std::function<void(const std::string& error)> failed = {});
  FetchInfo lastFetchInfo() const;

  // ---- reading (any thread) ------------------------------------------------------------------
  ConfigValue GetValue(const std::string& key) const;  // remote, else default, else static
  std::vector<std::string> Keys() const;               // every key with a remote or default value

 private:
  struct Values {
    std::map<std::string, ConfigScalar> map;
    UtcTimePoint time{};  // when they were fetched
  };

  FetchInfo RunFetch(std::chrono::seconds cacheAge, bool online);   // worker: AskSource + status
  FetchInfo AskSource(std::chrono::seconds cacheAge, bool online);  // worker: cache, rules, source
  std::optional<bool> RunActivate(std::string* error);              // none: failed
  void Load();
  bool Store(const Values& active) const;
  UtcTimePoint Now() const;

  RemoteConfigConfig config_;
  std::optional<ConfigSource> source_;  // none when the address was refused
  std::string sourceError_;

  mutable std::mutex mutex_;
  std::map<std::string, ConfigScalar> defaults_;
  Values active_;
  std::optional<Values> fetched_;  // the newest fetched values, active or not
  bool fetchedIsActive_ = false;   // fetched_ is what active_ holds
  FetchInfo info_;
  int pendingFetches_ = 0;
  std::deque<UtcTimePoint> attempts_;  // source fetches within the last hour, oldest first

  std::atomic<bool> cancel_{false};
  SdkWorker worker_{"remote-config"};  // last: stopped first
};

// ---- settings ----------------------------------------------------------------------------------

// The "remoteConfig": {"url": "..."} section of assets/settings.json: the address, empty when the
// section is absent; an error text when the section is malformed.
struct RemoteConfigUrlSetting {
  std::string url;
  std::string error;
};
RemoteConfigUrlSetting ReadRemoteConfigUrl(const nlohmann::json& settings);
