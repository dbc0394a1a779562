#pragma once
// A calendar date and time as the save record stores it: 100-nanosecond ticks since
// 0001-01-01 00:00:00 (proleptic Gregorian) plus a kind. "Now" comes from a clock that the
// start-up binds to the engine's clock (real in a window, virtual when headless).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A length of time in ticks; may be negative.
struct TimeSpan {
  int64_t ticks = 0;

  int64_t Days() const;      // whole days, rounded toward zero
  double TotalDays() const;  // days with the fraction
  double TotalSeconds() const;
};

struct DateTime {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  int64_t ticks = 0;                              // 0 .. kMaxTicks
  DateTimeKind kind = DateTimeKind::Unspecified;  // which clock the value was read from

  // ---- making values -------------------------------------------------------------------------
  static DateTime MinValue(DateTimeKind kind = DateTimeKind::Unspecified);   // year 1, tick 0
  static DateTime UtcNow();                                                  // the bound clock
  static DateTime FromSystemClock(std::chrono::system_clock::time_point t);  // kind Utc
  static std::optional<DateTime> FromCivil(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0,
                                           DateTimeKind kind = DateTimeKind::Utc);  // none: invalid
  static std::optional<DateTime> ParseIso8601(std::string_view text);               // see ToIso8601

  // ---- the clock -----------------------------------------------------------------------------
  static void SetClock(std::function<DateTime()> utcNow);  // empty: the system clock again

  // ---- arithmetic (results clamp to the representable range, keep the kind) -----------------
  DateTime Date() const;                // midnight of the same day
  DateTime AddDays(double days) const;  // days may be fractional or negative
  DateTime AddTicks(int64_t delta) const;
  TimeSpan operator-(const DateTime& other) const { return {ticks - other.ticks}; }

  // ---- views ---------------------------------------------------------------------------------
  int64_t ToUnixSeconds() const;  // whole seconds since 1970-01-01, rounded down
  // "2024-03-01T10:15:00.0000000Z"; "Z" only for Utc. Local values are written without offset.
  std::string ToIso8601() const;
  std::string ToCompactUtcText() const;  // "20240301T101500Z", safe in file names
  void ToCivil(int& year, int& month, int& day) const;

  // Comparisons look at the ticks only, as the daily rules need.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks <=> b.ticks; }
};
