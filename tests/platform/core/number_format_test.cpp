#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <string>

#include "platform/core/number_format.h"

namespace {

TEST(NumberFormat, WholeNumbersGroupedTheGermanWay) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1.000"},
      {12345, "12.345"},
      {123456, "123.456"},
      {1234567, "1.234.567"},
      {-1000, "-1.000"},
      {-999, "-999"},
      {std::numeric_limits<int64_t>::max(), "9.223.372.036.854.775.807"},
      {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.value;
  EXPECT_EQ(FormatN0(25000), "25.000");  // an int picks the integer form
  EXPECT_EQ(FormatN0(25000LL), "25.000");
}

TEST(NumberFormat, FractionsRoundHalfAwayFromZero) {
  struct Case {
    double value;
    const char* n0;    // "N0"
    const char* zero;  // "0"
  } cases[] = {
      {0.0, "0", "0"},
      {0.4, "0", "0"},
      {0.5, "1", "1"},
      {1.5, "2", "2"},
      {2.5, "3", "3"},  // not to even
      {-2.5, "-3", "-3"},
      {-0.4, "0", "0"},  // nothing left: no sign
      {-0.0, "0", "0"},
      {1234.5, "1.235", "1235"},
      {999.5, "1.000", "1000"},
      {12344.99, "12.345", "12345"},
      {-1234567.5, "-1.234.568", "-1234568"},
      {0.49999999999999994, "0", "0"},  // the largest double below one half
      {1e19, "10.000.000.000.000.000.000", "10000000000000000000"},  // past int64
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatN0(c.value), c.n0) << c.value;
    EXPECT_EQ(Format0(c.value), c.zero) << c.value;
  }
  EXPECT_EQ(FormatN0(12345.4f), "12.345");  // a float counter value
  EXPECT_EQ(Format0(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatN0(std::numeric_limits<double>::infinity()), "\u221E");
  EXPECT_EQ(Format0(-std::numeric_limits<double>::infinity()), "-\u221E");
}

TEST(NumberFormat, TwoDigitsAtLeast) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "00"}, {5, "05"}, {10, "10"}, {123, "123"}, {-5, "-05"}, {-123, "-123"}};
  for (const Case& c : cases) EXPECT_EQ(Format00(c.value), c.text) << c.value;
}

TEST(NumberFormat, LevelTime) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {90.5, "01:30:500"},
      {0, "00:00:000"},
      {59.999, "00:59:999"},
      {60, "01:00:000"},
      {5.25, "00:05:250"},
      {0.001953125, "00:00:001"},         // whole milliseconds, cut not rounded
      {119.99999999999999, "01:59:999"},  // just below two minutes stays below
      {6000, "100:00:000"},               // minutes grow past two digits
      {-0.2, "00:00:000"},                // a countdown that overshot
      {std::numeric_limits<double>::quiet_NaN(), "00:00:000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLevelTime(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(FormatLevelTime(90.3f), "01:30:300");  // a float timer
}

TEST(NumberFormat, IgnoresTheProcessLocale) {
  // A global locale that groups with commas and writes a decimal comma, as a player's machine
  // may have: the screens must still read the same.
  struct Odd : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\2"; }
  };
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Odd));
  std::string n0 = FormatN0(1234567.0), i0 = FormatN0(int64_t{1234567}), zero = Format0(1234.5),
              t = FormatLevelTime(90.5);
  std::locale::global(saved);
  EXPECT_EQ(n0, "1.234.567");
  EXPECT_EQ(i0, "1.234.567");
  EXPECT_EQ(zero, "1235");
  EXPECT_EQ(t, "01:30:500");
}

}  // namespace
