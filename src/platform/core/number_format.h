#pragma once
// Numbers as the screens write them. The result never depends on the machine's locale: coin
// amounts are grouped the German way on every device, as the game has always shown them.

#include <concepts>
#include <cstdint>
#include <string>

// ---- whole numbers ---------------------------------------------------------------------------
std::string FormatN0(
    int64_t value);  // "12.345", "-1.000", "0": a full stop between groups of three
std::string FormatN0(
    double value);  // rounded half away from zero first: 2.5 -> "3", 1234.5 -> "1.235"
template <std::integral T>
std::string FormatN0(T value) {  // any other integer type (int, long long, ...)
  return FormatN0(static_cast<int64_t>(value));
}
std::string Format0(double value);  // rounded half away from zero, no grouping: 1234.5 -> "1235"
std::string Format00(int value);    // two digits at least: 5 -> "05", -5 -> "-05", 123 -> "123"

// ---- level time ------------------------------------------------------------------------------
std::string FormatLevelTime(
    double seconds);  // "mm:ss:fff": 90.5 -> "01:30:500"; below 0 -> "00:00:000"
