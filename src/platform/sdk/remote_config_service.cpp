/*
 * Serves configuration values from three layers: fetched and activated ones first, then the
 * caller's defaults, then an empty value. Fetch and Activate run as jobs on one worker: a fetch
 * puts its answer in fetched_, where readers do not see it, and activation stores it on disk and
 * copies it to active_. The file is loaded at construction, so the last activated values are
 * served before any fetch. State shared with the getters is guarded by mutex_, which is not held
 * during network or disk work.
 */
#include "platform/sdk/remote_config_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/sdk/sdk_files.h"

namespace {

constexpr auto kThrottleWindow = std::chrono::hours(1);

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 becomes "0.1" and
// 1.0 becomes "1", whatever the locale.
std::string DoubleText(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(d);
}

// Gives none instead of rounding: 3.0 becomes 3, 3.5 gives none. The range test has to come before
// the cast, which is undefined for values that do not fit.
std::optional<int64_t> WholeNumber(double d) {
  // 2^63 is exact as a double; anything at or above it does not fit.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
      d >= 9223372036854775808.0)
    return std::nullopt;
  return static_cast<int64_t>(d);
}

// The whole text has to be a number: "1.5x" and " 1.5" give none. from_chars also accepts "inf"
// and "nan", which the isfinite test turns away.
std::optional<double> ParseDouble(const std::string& s) {
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// A fetched or stored JSON value as a scalar; none for null. Arrays and objects keep their JSON
// text, as the real service hands every value over as text.
std::optional<ConfigScalar> FromJson(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::boolean:
      return ConfigScalar(v.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return ConfigScalar(v.get<int64_t>());
    // The parser gives non-negative integers this type, so an ordinary 5 arrives here and becomes
    // int64_t. Above 2^63 - 1 the value becomes a double and may lose its low digits.
    case nlohmann::json::value_t::number_unsigned: {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return ConfigScalar(static_cast<int64_t>(u));
      return ConfigScalar(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float:
      return ConfigScalar(v.get<double>());
    case nlohmann::json::value_t::string:
      return ConfigScalar(v.get<std::string>());
    case nlohmann::json::value_t::null:
      return std::nullopt;
    default:
      return ConfigScalar(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

// Keeps the type across a restart: a double 1.0 is written as 1.0 and read back as a double, and
// the string "1" stays a string.
nlohmann::json ToJson(const ConfigScalar& s) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, s);
}

// The key -> value object of a fetch answer or of the stored file.
std::optional<std::map<std::string, ConfigScalar>> ValuesFromJson(const nlohmann::json& j,
                                                                  std::string* error) {
  if (!j.is_object()) {
    *error = "expected a JSON object of key -> value";
    return std::nullopt;
  }
  std::map<std::string, ConfigScalar> out;
  for (const auto& [key, value] : j.items()) {
    // Empty keys and null values are left out without failing the rest, so a key sent as null
    // falls back to its default in GetValue.
    if (key.empty()) continue;
    if (auto s = FromJson(value)) out[key] = std::move(*s);
  }
  return out;
}

}  // namespace

// ---- values ------------------------------------------------------------------------------------

const char* ConfigValueSourceName(ConfigValueSource source) {
  switch (source) {
    case ConfigValueSource::Static:
      return "static";
    case ConfigValueSource::Default:
      return "default";
    case ConfigValueSource::Remote:
      return "remote";
  }
  return "static";
}

std::string ConfigValue::AsString() const {
  if (!value) return {};
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
          return v ? "true" : "false";
        else if constexpr (std::is_same_v<T, int64_t>)
          return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>)
          return DoubleText(v);
        else
          return v;
      },
      *value);
}

// Numbers are true when not zero, but text has to be one of the listed words in any letter case:
// the number 2 is true, while the text "2" gives none. A missing value is false, which differs
// from none, the sign that a value cannot be converted.
std::optional<bool> ConfigValue::AsBool() const {
  if (!value) return false;
  if (const bool* b = std::get_if<bool>(&*value)) return *b;
  if (const int64_t* i = std::get_if<int64_t>(&*value)) return *i != 0;
  if (const double* d = std::get_if<double>(&*value)) return *d != 0;
  std::string s = Lower(std::get<std::string>(*value));
  if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
  if (s == "false" || s == "0" || s == "no" || s == "off" || s.empty()) return false;
  return std::nullopt;
}

std::optional<int64_t> ConfigValue::AsInt64() const {
  if (!value) return 0;
  if (std::holds_alternative<bool>(*value)) return std::nullopt;
  if (const int64_t* i = std::get_if<int64_t>(&*value)) return *i;
  if (const double* d = std::get_if<double>(&*value)) return WholeNumber(*d);
  const std::string& s = std::get<std::string>(*value);
  int64_t i = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
  // Tried before the double route because large integers lose digits there: 9007199254740993 would
  // come back as 9007199254740992.
  if (ec == std::errc() && end == s.data() + s.size()) return i;
  // Catches whole numbers in other notations: "1e3" stops the integer parse at the "e", then gives
  // 1000 here. "1.5" gives none.
  if (auto d = ParseDouble(s)) return WholeNumber(*d);
  return std::nullopt;
}

// Booleans are not converted to numbers, here and in AsInt64. An int64_t beyond 2^53 may be
// rounded.
std::optional<double> ConfigValue::AsDouble() const {
  if (!value) return 0.0;
  if (std::holds_alternative<bool>(*value)) return std::nullopt;
  if (const int64_t* i = std::get_if<int64_t>(&*value)) return static_cast<double>(*i);
  if (const double* d = std::get_if<double>(&*value)) return *d;
  return ParseDouble(std::get<std::string>(*value));
}

// ---- fetch status ------------------------------------------------------------------------------

const char* LastFetchStatusName(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::NoFetchYet:
      return "NoFetchYet";
    case LastFetchStatus::Pending:
      return "Pending";
    case LastFetchStatus::Success:
      return "Success";
    case LastFetchStatus::Failure:
      return "Failure";
  }
  return "Failure";
}

const char* FetchFailureReasonName(FetchFailureReason reason) {
  switch (reason) {
    case FetchFailureReason::None:
      return "None";
    case FetchFailureReason::Error:
      return "Error";
    case FetchFailureReason::Throttled:
      return "Throttled";
  }
  return "Error";
}

// ---- the service -------------------------------------------------------------------------------

RemoteConfigService::RemoteConfigService(RemoteConfigConfig config) : config_(std::move(config)) {
  // A refused source does not stop construction: stored values and defaults still work, and each
  // fetch fails with sourceError_.
  ConfigSourceCheck check = CheckConfigSource(config_.sourceUrl);
  if (check.ok) {
    source_ = check.source;
  } else {
    sourceError_ = check.error;
    if (config_.sourceUrl.empty())
      spdlog::info("[remote-config] {}; fetches will fail", sourceError_);
    else
      spdlog::error("[remote-config] refused the source: {}", sourceError_);
  }
  Load();
}

RemoteConfigService::~RemoteConfigService() {
  // Raised before Stop because a running fetch was handed this flag and can see it change.
  cancel_.store(true);
  worker_.Stop();
}

UtcTimePoint RemoteConfigService::Now() const {
  return config_.clock ? config_.clock() : std::chrono::system_clock::now();
}

// Takes the file as a whole or not at all; a bad time or a missing "values" leaves the service
// without fetched values. Single null entries inside "values" are merely skipped.
void RemoteConfigService::Load() {
  if (config_.dataDir.empty()) return;
  std::filesystem::path file = config_.dataDir / kFileName;
  std::string error;
  std::optional<nlohmann::json> j = ReadJsonObjectFile(file, &error);
  if (!j) {
    if (!error.empty())
      spdlog::warn("[remote-config] ignoring {}; starting without fetched values", error);
    return;
  }
  Values loaded;
  if (j->contains("fetchTime")) {
    const auto& t = (*j)["fetchTime"];
    std::optional<UtcTimePoint> when;
    if (t.is_string()) when = ParseIso8601Utc(t.get<std::string>());
    if (!when) {
      spdlog::warn("[remote-config] ignoring {}: /fetchTime: expected an ISO-8601 time",
                   file.string());
      return;
    }
    loaded.time = *when;
  }
  if (!j->contains("values")) {
    spdlog::warn("[remote-config] ignoring {}: /values: missing", file.string());
    return;
  }
  auto values = ValuesFromJson((*j)["values"], &error);
  if (!values) {
    spdlog::warn("[remote-config] ignoring {}: /values: {}", file.string(), error);
    return;
  }
  loaded.map = std::move(*values);
  std::lock_guard lock(mutex_);
  // The file holds activated values, so both layers start out equal and Activate reports false
  // until a new fetch succeeds. Keeping the time in fetched_ lets a recent answer count as cached
  // after a restart.
  active_ = loaded;
  fetched_ = std::move(loaded);
  fetchedIsActive_ = true;
}

bool RemoteConfigService::Store(const Values& active) const {
  // False here means nothing was kept; RunActivate tests for an empty dataDir itself, so running
  // without a directory is not treated as a failure.
  if (config_.dataDir.empty()) return false;
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [k, v] : active.map) values[k] = ToJson(v);
  nlohmann::json j = {{"fetchTime", FormatIso8601Utc(active.time)}, {"values", std::move(values)}};
  std::string error;
  if (!WriteFileAtomically(config_.dataDir / kFileName,
                           j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                           &error)) {
    spdlog::error("[remote-config] the active values are not kept for the next start: {}", error);
    return false;
  }
  return true;
}

// Replaces the whole set, so keys absent from the new map lose their default. The values are
// readable as soon as this returns; only `done` goes through the worker.
void RemoteConfigService::SetDefaults(std::map<std::string, ConfigScalar> defaults,
                                      std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    defaults_ = std::move(defaults);
  }
  if (done) worker_.Post(std::move(done));
}

void RemoteConfigService::Fetch(std::chrono::seconds cacheAge,
                                std::function<void(const FetchInfo&)> done) {
  // Asked on the calling thread, so the job uses the network state from the time of the call.
  bool online = !config_.isOnline || config_.isOnline();
  {
    std::lock_guard lock(mutex_);
    // Counted at the time of the call, so lastFetchInfo() shows Pending before the worker gets to
    // the job.
    ++pendingFetches_;
    info_.status = LastFetchStatus::Pending;
  }
  worker_.Post([this, cacheAge, online, done = std::move(done)] {
    FetchInfo result = RunFetch(cacheAge, online);
    if (done) done(result);
  });
}

FetchInfo RemoteConfigService::RunFetch(std::chrono::seconds cacheAge, bool online) {
  FetchInfo r = AskSource(cacheAge, online);
  std::lock_guard lock(mutex_);
  // Set on failures too: the time is that of the last successful fetch, which may come from an
  // earlier run.
  if (fetched_) r.fetchTime = fetched_->time;
  info_ = r;
  // With two fetches queued, the first brings the count from 2 to 1 and the status stays Pending;
  // the second brings it to 0 and its own status shows. The result handed to the callback is not
  // altered.
  if (--pendingFetches_ > 0) info_.status = LastFetchStatus::Pending;  // a later fetch is queued
  return r;
}

// Order decides the outcome: a fresh cached answer succeeds even offline or over the limit, and
// being offline uses up no attempt. Only requests that reach the source count towards the hourly
// limit.
FetchInfo RemoteConfigService::AskSource(std::chrono::seconds cacheAge, bool online) {
  const UtcTimePoint now = Now();
  auto failure = [](FetchFailureReason reason, std::string error) {
    FetchInfo r;
    r.status = LastFetchStatus::Failure;
    r.failureReason = reason;
    r.error = std::move(error);
    return r;
  };
  FetchInfo ok;
  ok.status = LastFetchStatus::Success;

  if (!source_) {
    spdlog::warn("[remote-config] fetch failed: {}", sourceError_);
    return failure(FetchFailureReason::Error, sourceError_);
  }
  {
    std::lock_guard lock(mutex_);
    // A cacheAge of 0 skips the cache. A default time means the stored file had no fetchTime, so
    // the age is unknown and the source is asked.
    if (cacheAge.count() > 0 && fetched_ && fetched_->time != UtcTimePoint{} &&
        now - fetched_->time < cacheAge) {
      ok.fromCache = true;
      return ok;
    }
  }
  if (!online) {
    spdlog::warn("[remote-config] fetch failed: no network");
    return failure(FetchFailureReason::Error, "no network");
  }
  {
    std::lock_guard lock(mutex_);
    while (!attempts_.empty() && now - attempts_.front() >= kThrottleWindow) attempts_.pop_front();
    if (static_cast<int>(attempts_.size()) >= config_.maxFetchesPerHour) {
      FetchInfo r = failure(FetchFailureReason::Throttled, "too many fetches in an hour");
      // The oldest attempt frees a place when it turns one hour old: with a limit of 2 and
      // attempts at 10:00 and 10:20, a fetch at 10:30 is throttled until 11:00. With a limit of 0
      // there is no attempt to count from, so the hour starts now.
      r.throttledEndTime =
          attempts_.empty() ? now + kThrottleWindow : attempts_.front() + kThrottleWindow;
      spdlog::warn("[remote-config] fetch throttled until {}",
                   FormatIso8601Utc(r.throttledEndTime));
      return r;
    }
    // Recorded before the request, so failed requests count as well.
    attempts_.push_back(now);
  }

  // Made without the lock, so getters are not held up by a slow network.
  ConfigFetchResult got = FetchConfigSource(*source_, config_.limits, cancel_);
  std::string error = got.error;
  std::optional<std::map<std::string, ConfigScalar>> values;
  if (got.ok) {
    nlohmann::json body = nlohmann::json::parse(got.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded())
      error = "the answer is not valid JSON";
    else
      values = ValuesFromJson(body, &error);
  }
  if (!values) {
    spdlog::warn("[remote-config] fetch from {} failed: {}", source_->shown, error);
    return failure(FetchFailureReason::Error, error);
  }
  std::lock_guard lock(mutex_);
  // Replaces the earlier answer completely, even one that was never activated. The time is read
  // again because the request may have taken a while.
  fetched_ = Values{std::move(*values), Now()};
  fetchedIsActive_ = false;
  return ok;
}

// Exactly one outcome is reported, on the worker: `failed` when the values could not be stored,
// otherwise `done`, with false when there was nothing new to activate.
void RemoteConfigService::Activate(std::function<void(bool activated)> done,
                                   std::function<void(const std::string& error)> failed) {
  worker_.Post([this, done = std::move(done), failed = std::move(failed)] {
    std::string error;
    std::optional<bool> activated = RunActivate(&error);
    if (!activated) {
      if (failed) failed(error);
      return;
    }
    if (done) done(*activated);
  });
}

std::optional<bool> RemoteConfigService::RunActivate(std::string* error) {
  // Fetch and activation both run on the worker, so nothing changes `fetched_` in between.
  Values toStore;
  {
    std::lock_guard lock(mutex_);
    // Repeating Activate without a new fetch ends here, and the file is not written again.
    if (!fetched_ || fetchedIsActive_) return false;
    toStore = *fetched_;
  }
  // Values that could not be kept would be gone at the next start: they do not become active.
  if (!config_.dataDir.empty() && !Store(toStore)) {
    *error = "the fetched values could not be stored";
    // fetched_ is still marked as not active, so a later Activate tries the same values again.
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  active_ = std::move(toStore);
  fetchedIsActive_ = true;
  return true;
}

FetchInfo RemoteConfigService::lastFetchInfo() const {
  std::lock_guard lock(mutex_);
  return info_;
}

// Fetched values that are not yet activated are not consulted. A key found in neither layer gives
// an empty value, which reads as 0, false or empty text.
ConfigValue RemoteConfigService::GetValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  ConfigValue v;
  if (auto it = active_.map.find(key); it != active_.map.end()) {
    v.value = it->second;
    v.source = ConfigValueSource::Remote;
  } else if (auto d = defaults_.find(key); d != defaults_.end()) {
    v.value = d->second;
    v.source = ConfigValueSource::Default;
  }
  return v;
}

std::vector<std::string> RemoteConfigService::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [k, v] : active_.map) keys.push_back(k);
  for (const auto& [k, v] : defaults_)
    if (!active_.map.count(k)) keys.push_back(k);
  // Two sorted lists in a row are not sorted: active a, c and defaults b, c give a, c, b before
  // this, and a, b, c after it.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// ---- settings ----------------------------------------------------------------------------------

RemoteConfigUrlSetting ReadRemoteConfigUrl(const nlohmann::json& settings) {
  RemoteConfigUrlSetting r;
  if (!settings.is_object() || !settings.contains("remoteConfig")) return r;
  const auto& section = settings["remoteConfig"];
  if (!section.is_object()) {
    r.error = "/remoteConfig: expected an object";
    return r;
  }
  if (!section.contains("url")) return r;
  if (!section["url"].is_string()) {
    r.error = "/remoteConfig/url: expected a string";
    return r;
  }
  r.url = section["url"].get<std::string>();
  return r;
}
