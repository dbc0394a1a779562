#pragma once
// A headless world for the start-up and scene tests: an engine on the virtual clock starting at
// a chosen UTC instant, the save record bound to an in-memory store, and the small catalog.

#include <chrono>
#include <optional>
#include <string>

#include "game/catalog_loader.h"
#include "game/date_time.h"
#include "game/player_model.h"
#include "game/utility.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/nrbf/base64.h"
#include "platform/prefs/preference_store.h"

inline constexpr const char* kShellAppId = "com.stuntline.shelltest";

inline DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0) {
  return *DateTime::FromCivil(y, mo, d, h, mi, 0, DateTimeKind::Utc);
}

inline Clock::TimePoint ToTimePoint(DateTime t) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, DateTime::kTicksPerSecond>>;
  return Clock::TimePoint(std::chrono::duration_cast<Clock::TimePoint::duration>(
      Ticks(t.ticks - DateTime::kUnixEpochTicks)));
}

inline EngineOptions StartingAt(DateTime t) {
  EngineOptions options;
  options.utcStart = ToTimePoint(t);
  return options;
}

class ShellWorld {
 public:
  explicit ShellWorld(DateTime start = Utc(2025, 3, 10, 12)) : engine(StartingAt(start)) {
    engine.application().identifier = kShellAppId;
    Utility::Bind(&store, kShellAppId);
    DateTime::SetClock([this] { return DateTime::FromSystemClock(engine.UtcNow()); });
  }
  ~ShellWorld() {
    DateTime::SetClock({});
    Utility::Unbind();
  }
  ShellWorld(const ShellWorld&) = delete;
  ShellWorld& operator=(const ShellWorld&) = delete;

  // The record as stored now; none when nothing (or nothing readable) is stored.
  std::optional<PlayerModel> Stored() {
    auto it = store.values.find(kShellAppId);
    if (it == store.values.end()) return std::nullopt;
    auto bytes = nrbf::Base64Decode(it->second);
    if (!bytes) return std::nullopt;
    return Utility::FromByteArray(*bytes);
  }

  static Catalog SmallCatalog() {
    CatalogLoad load = LoadCatalog(std::string(STUNTLINE_TEST_FIXTURES) + "/catalog/minimal.json");
    return load.catalog ? *load.catalog : Catalog{};
  }

  MemoryPreferenceStore store;  // declared before the engine: it outlives the teardown
  Engine engine;
};
