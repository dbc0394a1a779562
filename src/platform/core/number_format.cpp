#include "platform/core/number_format.h"

#include <charconv>
#include <cmath>

namespace {

// Digits of a magnitude, with a full stop before every group of three from the right.
std::string Grouped(std::string digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  size_t lead = digits.size() % 3;
  if (lead == 0) lead = 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i == lead || (i > lead && (i - lead) % 3 == 0)) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

std::string Digits(uint64_t magnitude, size_t width = 1) {  // zero-padded to width
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
  size_t n = static_cast<size_t>(end - buf);
  std::string out(n < width ? width - n : 0, '0');
  out.append(buf, n);
  return out;
}

// The digits of |value| rounded to a whole number, half away from zero. to_chars does not look
// at the locale, and a double past 2^63 still prints whole.
std::string RoundedDigits(double value) {
  double r = std::fabs(std::round(value));
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
  return std::string(buf, end);
}

// What is left once rounding made it zero carries no sign, as the game's screens showed it:
// a coin counter easing down to 0 must not flash "-0".
bool NegativeAfterRounding(double value) {
  return std::round(value) < 0;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-\u221E" : "\u221E";
}

}  // namespace

std::string FormatN0(int64_t value) {
  // The magnitude as unsigned, so the most negative value has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string s = Grouped(Digits(magnitude));
  return value < 0 ? "-" + s : s;
}

std::string FormatN0(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  std::string s = Grouped(RoundedDigits(value));
  return NegativeAfterRounding(value) ? "-" + s : s;
}

std::string Format0(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  std::string s = RoundedDigits(value);
  return NegativeAfterRounding(value) ? "-" + s : s;
}

std::string Format00(int value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                 : static_cast<uint64_t>(value);
  std::string s = Digits(magnitude, 2);
  return value < 0 ? "-" + s : s;
}

std::string FormatLevelTime(double seconds) {
  // A countdown may overshoot below zero by a frame, and a broken value must not print garbage
  // such as "00:00:-016"; both show as zero. The cap keeps the whole seconds inside int64.
  if (!(seconds > 0)) seconds = 0;
  if (seconds > 9e15) seconds = 9e15;
  // Whole seconds first, in integers: dividing the double by 60 can round up to the next minute
  // just below it and give a seconds field of -1.
  auto whole = static_cast<int64_t>(seconds);
  int64_t minutes = whole / 60;
  int64_t secs = whole % 60;
  auto millis = static_cast<int64_t>((seconds - static_cast<double>(whole)) * 1000);
  if (millis > 999) millis = 999;
  return Digits(static_cast<uint64_t>(minutes), 2) + ":" + Digits(static_cast<uint64_t>(secs), 2) +
         ":" + Digits(static_cast<uint64_t>(millis), 3);
}
