/*
 * Turns tick counts into calendar dates, text and Unix seconds and back, and supplies the current
 * time from a replaceable clock. Calendar work goes through a day number counted from 1970-01-01:
 * FromCivil builds ticks from it by adding kUnixEpochTicks, and ToCivil takes the reverse path for
 * both text writers. Arithmetic clamps a result that leaves the tick range, while ParseIso8601 and
 * FromCivil answer none for input they can't represent.
 */
#include "game/date_time.h"

#include <cmath>
#include <cstdio>

namespace {

// A function-local static is built on first use, so a clock can be bound even while other globals
// are still being initialised. An empty function means the system clock.
std::function<DateTime()>& ClockFn() {
  static std::function<DateTime()> fn;
  return fn;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-from-days pair).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day last, so January and February belong to the year
  // before.
  y -= m <= 2;
  // Subtracting 399 first makes the truncating division round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: March 1 gives 0 and April 1 gives (153 + 2) / 5 = 31. The
  // unsigned -3 wraps around and still adds up correctly.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 itself: era 4, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing by 365. The last day of an era, 146096,
  // becomes 145999 and gives year 399; undivided by them it would give 400, which is outside the
  // era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the previous year, so they get the one back.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// The month indexes the table directly and must be 1 to 12.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Taking a floating-point sum lets callers go past the int64_t range without integer overflow.
// Both bounds are tested before the cast, because casting an out-of-range value is undefined.
int64_t Clamp(long double ticks) {
  if (ticks <= 0) return 0;
  if (ticks >= static_cast<long double>(DateTime::kMaxTicks)) return DateTime::kMaxTicks;
  return static_cast<int64_t>(ticks);
}

// Reads exactly `count` digits at `pos`; none when any is not a digit.
std::optional<int> Digits(std::string_view text, size_t& pos, size_t count) {
  // On failure `pos` stays where it was; it moves only after all the digits have been read.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

}  // namespace

int64_t TimeSpan::Days() const {
  // 47 hours count as 1 day, so the daily-login test `Days() > 1` first holds at a full 48 hours.
  return ticks / DateTime::kTicksPerDay;
}
double TimeSpan::TotalDays() const {
  return static_cast<double>(ticks) / static_cast<double>(DateTime::kTicksPerDay);
}
double TimeSpan::TotalSeconds() const {
  return static_cast<double>(ticks) / static_cast<double>(DateTime::kTicksPerSecond);
}

DateTime DateTime::MinValue(DateTimeKind kind) {
  return {0, kind};
}

void DateTime::SetClock(std::function<DateTime()> utcNow) {
  ClockFn() = std::move(utcNow);
}

DateTime DateTime::UtcNow() {
  if (ClockFn()) {
    DateTime now = ClockFn()();
    // The kind is overwritten without converting the ticks, so a bound clock has to deliver UTC.
    now.kind = DateTimeKind::Utc;
    return now;
  }
  return FromSystemClock(std::chrono::system_clock::now());
}

DateTime DateTime::FromSystemClock(std::chrono::system_clock::time_point t) {
  auto since =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          t.time_since_epoch());
  return {Clamp(static_cast<long double>(since.count()) + kUnixEpochTicks), DateTimeKind::Utc};
}

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute,
                                            int second, DateTimeKind kind) {
  // The month is checked before DaysInMonth uses it as an index; the short-circuit order matters.
  // A leap second, written as 60, is refused.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  int64_t seconds = days * 86'400 + hour * 3600 + minute * 60 + second;
  // Dates before 1970 have negative seconds here; the epoch offset brings them back to 0 or more,
  // with 0001-01-01 landing exactly on 0.
  return DateTime{seconds * kTicksPerSecond + kUnixEpochTicks, kind};
}

DateTime DateTime::Date() const {
  return {ticks - ticks % kTicksPerDay, kind};
}

DateTime DateTime::AddDays(double days) const {
  // The day count is rounded to a whole tick before the sum: 1.5 days add 1,296,000,000,000 ticks.
  return {Clamp(static_cast<long double>(ticks) +
                std::llround(days * static_cast<double>(kTicksPerDay))),
          kind};
}

DateTime DateTime::AddTicks(int64_t delta) const {
  return {Clamp(static_cast<long double>(ticks) + static_cast<long double>(delta)), kind};
}

int64_t DateTime::ToUnixSeconds() const {
  int64_t t = ticks - kUnixEpochTicks;
  int64_t s = t / kTicksPerSecond;
  // Division truncates toward zero, so times before 1970 need a step down: half a second before
  // the epoch has s = 0 and a negative remainder, giving -1.
  return t % kTicksPerSecond < 0 ? s - 1 : s;
}

void DateTime::ToCivil(int& year, int& month, int& day) const {
  CivilFromDays(ticks / kTicksPerDay - 719'162, year, month, day);  // 719162: days 0001 -> 1970
}

std::string DateTime::ToIso8601() const {
  int y, mo, d;
  ToCivil(y, mo, d);
  int64_t inDay = ticks % kTicksPerDay;
  int64_t secs = inDay / kTicksPerSecond;
  char buf[40];
  // The seven fraction digits are the ticks within the second, so no precision is lost. A time of
  // 36900 seconds prints as 10:15:00. Without "Z", a Local value is parsed back as Unspecified.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", y, mo, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60), static_cast<long long>(inDay % kTicksPerSecond),
                kind == DateTimeKind::Utc ? "Z" : "");
  return buf;
}

std::string DateTime::ToCompactUtcText() const {
  int y, mo, d;
  ToCivil(y, mo, d);
  int64_t secs = ticks % kTicksPerDay / kTicksPerSecond;
  char buf[24];
  // "Z" is written whatever the kind and nothing is converted, so the text is right only for a UTC
  // value. The fraction is dropped.
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", y, mo, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

// Accepts more than ToIso8601 writes: a date alone, a space for "T", missing seconds, a shorter or
// longer fraction, and a numeric offset.
std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
  size_t pos = 0;
  auto expect = [&](char c) {
    // Consumes the character only on a match, so optional parts can be probed without losing the
    // position.
    if (pos < text.size() && text[pos] == c) return ++pos, true;
    return false;
  };
  auto y = Digits(text, pos, 4);
  if (!y || !expect('-')) return std::nullopt;
  auto mo = Digits(text, pos, 2);
  if (!mo || !expect('-')) return std::nullopt;
  auto d = Digits(text, pos, 2);
  if (!d) return std::nullopt;
  int h = 0, mi = 0, s = 0;
  int64_t fraction = 0;
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
    ++pos;
    auto hh = Digits(text, pos, 2);
    if (!hh || !expect(':')) return std::nullopt;
    auto mm = Digits(text, pos, 2);
    if (!mm) return std::nullopt;
    h = *hh;
    mi = *mm;
    if (expect(':')) {
      auto ss = Digits(text, pos, 2);
      if (!ss) return std::nullopt;
      s = *ss;
      if (expect('.')) {
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          if (digits < 7) fraction = fraction * 10 + (text[pos] - '0');  // finer than a tick: cut
          ++digits;
          ++pos;
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction up to ticks: ".5" reads as 5 and is multiplied six times to
        // 5,000,000.
        for (; digits < 7; ++digits) fraction *= 10;
      }
    }
  }
  DateTimeKind kind = DateTimeKind::Unspecified;
  int64_t offsetMinutes = 0;
  if (expect('Z')) {
    kind = DateTimeKind::Utc;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int sign = text[pos++] == '-' ? -1 : 1;
    auto oh = Digits(text, pos, 2);
    if (!oh || !expect(':')) return std::nullopt;
    auto om = Digits(text, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offsetMinutes = sign * (*oh * 60 + *om);
    kind = DateTimeKind::Utc;  // converted to UTC below
  }
  // Leftover characters make the whole text invalid.
  if (pos != text.size()) return std::nullopt;
  auto base = FromCivil(*y, *mo, *d, h, mi, s, kind);
  if (!base) return std::nullopt;
  // The offset is subtracted to reach UTC: 10:15+02:00 becomes 08:15. This can push a date at
  // either end out of range, hence the check below.
  int64_t t = base->ticks + fraction - offsetMinutes * 60 * kTicksPerSecond;
  if (t < 0 || t > kMaxTicks) return std::nullopt;
  return DateTime{t, kind};
}
