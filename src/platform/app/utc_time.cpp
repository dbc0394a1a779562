/*
 * Converts between ISO-8601 text and UTC instants. The parser walks the text from left to right
 * with Digits, refuses leftovers, and applies the offset at the end. FormatFileStampUtc is built
 * on the output of FormatIso8601Utc, so it depends on that layout's fixed positions.
 */
#include "platform/app/utc_time.h"

#include <cstdio>

namespace {
// Reads exactly n digits at pos, with no sign or space allowed. out is written only on success.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}
}  // namespace

std::optional<UtcTimePoint> ParseIso8601Utc(std::string_view s) {
  using namespace std::chrono;
  int y, mo, d, h = 0, mi = 0, sec = 0;
  // The length test stands before s[4] and s[7] are read, as Digits has vouched for only the first
  // four characters.
  if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d))
    return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Catches dates that look right but do not exist, such as 2026-02-30.
  if (!ymd.ok()) return std::nullopt;
  size_t pos = 10;
  double fraction = 0;
  int offsetMinutes = 0;
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
    if (!Digits(s, pos + 1, 2, h) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, mi))
      return std::nullopt;
    // Skips the separator and HH:MM, from 10 to 16. Seconds are optional, so "2026-12-23T08:30" is
    // accepted.
    pos += 6;
    if (pos < s.size() && s[pos] == ':') {
      if (!Digits(s, pos + 1, 2, sec)) return std::nullopt;
      pos += 3;
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        size_t start = ++pos;
        double scale = 0.1;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          // Each digit weighs a tenth of the one before: ".25" adds 2 x 0.1 and 5 x 0.01.
          fraction += (s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
      }
    }
    // A leap second written as :60 is refused.
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    // A time that ends here without a zone is taken as UTC.
    if (pos < s.size()) {
      if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
        pos = s.size();
      } else if (s[pos] == '+' || s[pos] == '-') {
        int oh, om;
        if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !Digits(s, pos + 4, 2, om) || pos + 6 != s.size() || oh > 23 || om > 59)
          return std::nullopt;
        offsetMinutes = (s[pos] == '+' ? 1 : -1) * (oh * 60 + om);
      } else {
        return std::nullopt;
      }
    }
  }
  // The offset is subtracted because local time runs ahead of UTC when it is positive: 08:30+02:00
  // gives 120 minutes and becomes 06:30 UTC.
  auto t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} - minutes{offsetMinutes};
  return time_point_cast<system_clock::duration>(t) +
         duration_cast<system_clock::duration>(duration<double>(fraction));
}

std::string FormatIso8601Utc(UtcTimePoint t) {
  using namespace std::chrono;
  // floor goes to the earlier day even before 1970, which keeps the time of day from being
  // negative. One second before the epoch becomes 1969-12-31 23:59:59.
  auto dp = floor<days>(t);
  year_month_day ymd{dp};
  auto tod = t - dp;
  auto hh = duration_cast<hours>(tod);
  auto mm = duration_cast<minutes>(tod - hh);
  auto ss = duration_cast<seconds>(tod - hh - mm);
  auto ms = duration_cast<milliseconds>(tod - hh - mm - ss);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hh.count()),
                static_cast<int>(mm.count()), static_cast<int>(ss.count()),
                static_cast<int>(ms.count()));
  return buf;
}

std::string FormatFileStampUtc(UtcTimePoint t) {
  std::string iso = FormatIso8601Utc(t);  // 2026-12-23T08:30:00.000Z
  std::string out;
  // The first 19 characters end at the seconds, which drops the fraction and the Z; the Z is put
  // back below.
  for (char c : iso.substr(0, 19))
    if (c != '-' && c != ':') out.push_back(c);
  return out + "Z";
}
