/*
 * Checks the DateTime type: its tick count against the calendar, its day arithmetic, its ISO text
 * in both directions and the clock that can be put in place of the system's. Ticks count from 1
 * January of year 1, and a kind beside them tells whether the value is UTC. Parsing and building
 * from a civil date return an empty optional on bad input, whereas arithmetic stops at the ends of
 * the range. The bound clock is shared state, so the test that sets it also removes it.
 */
#include <gtest/gtest.h>

#include "game/date_time.h"

namespace {

// Dereferences the optional without a check, so it may be given only dates that exist.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *DateTime::FromCivil(y, mo, d, h, mi, s);
}

TEST(DateTime, TicksMatchTheCalendar) {
  EXPECT_EQ(At(1, 1, 1).ticks, 0);
  EXPECT_EQ(At(1970, 1, 1).ticks, DateTime::kUnixEpochTicks);
  EXPECT_EQ(At(9999, 12, 31, 23, 59, 59).ticks + DateTime::kTicksPerSecond - 1,
            DateTime::kMaxTicks);
  EXPECT_EQ(At(2000, 3, 1).ticks - At(2000, 2, 28).ticks, 2 * DateTime::kTicksPerDay);  // leap
  EXPECT_EQ(At(2100, 3, 1).ticks - At(2100, 2, 28).ticks, DateTime::kTicksPerDay);      // not leap
  EXPECT_EQ(At(2024, 2, 29, 12).ToUnixSeconds(), 1709208000);
  auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(1709208000));
  EXPECT_EQ(DateTime::FromSystemClock(sys), At(2024, 2, 29, 12));
  int y, m, d;
  At(1, 1, 1).ToCivil(y, m, d);
  // Packs the date into one number to compare it in one go; 1 January of year 1 becomes 10101.
  EXPECT_EQ(y * 10000 + m * 100 + d, 10101);
  At(2024, 12, 31, 23).ToCivil(y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20241231);
}

TEST(DateTime, RejectsImpossibleDates) {
  EXPECT_FALSE(DateTime::FromCivil(2023, 2, 29));
  EXPECT_FALSE(DateTime::FromCivil(0, 1, 1));
  EXPECT_FALSE(DateTime::FromCivil(2024, 13, 1));
  EXPECT_FALSE(DateTime::FromCivil(2024, 4, 31));
  EXPECT_FALSE(DateTime::FromCivil(2024, 1, 1, 24));
}

TEST(DateTime, DayArithmetic) {
  DateTime claim = At(2024, 3, 10, 23, 0, 0);
  EXPECT_EQ(claim.Date(), At(2024, 3, 10));
  EXPECT_EQ(claim.AddDays(1).Date(), At(2024, 3, 11));
  EXPECT_EQ(claim.AddDays(-0.5), At(2024, 3, 10, 11));
  // Whole days of a span round toward zero: 25.5 hours is 1 day, 49 hours is 2.
  EXPECT_EQ((At(2024, 3, 12, 0, 30) - claim).Days(), 1);
  EXPECT_EQ((At(2024, 3, 12, 10, 0) - At(2024, 3, 10, 9, 0)).Days(), 2);
  // This span is minus 25.5 hours. Rounding toward zero gives -1, where rounding down would give
  // -2.
  EXPECT_EQ((claim - At(2024, 3, 12, 0, 30)).Days(), -1);
  EXPECT_DOUBLE_EQ((At(2024, 3, 11, 11) - claim).TotalDays(), 0.5);
  // The minimum date is where a never-claimed reward starts; arithmetic stays in range.
  EXPECT_EQ(DateTime::MinValue().AddDays(-3).ticks, 0);
  EXPECT_EQ(DateTime::MinValue().AddDays(1), At(1, 1, 2));
  EXPECT_EQ(At(9999, 12, 31).AddDays(5).ticks, DateTime::kMaxTicks);
  EXPECT_EQ(At(2024, 1, 1).AddDays(1).kind, DateTimeKind::Utc);
}

TEST(DateTime, IsoTextRoundTrip) {
  // A tick is a ten-millionth of a second, so 1234567 ticks fill exactly the seven decimals below.
  // The compact form drops the fraction.
  DateTime t = At(2024, 5, 17, 9, 30, 5).AddTicks(1234567);
  EXPECT_EQ(t.ToIso8601(), "2024-05-17T09:30:05.1234567Z");
  EXPECT_EQ(t.ToCompactUtcText(), "20240517T093005Z");
  auto back = DateTime::ParseIso8601(t.ToIso8601());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ticks, t.ticks);
  EXPECT_EQ(back->kind, DateTimeKind::Utc);
  EXPECT_EQ(DateTime::MinValue().ToIso8601(), "0001-01-01T00:00:00.0000000");
}

// An offset is subtracted to reach UTC, so 11:30 at +02:00 is 09:30. Decimals past the seventh are
// cut off, and text without a zone stays Unspecified.
TEST(DateTime, ParsesTheFormsStartUpFlagsUse) {
  struct Case {
    const char* text;
    std::optional<DateTime> expect;
  } cases[] = {
      {"2024-05-17T09:30:00Z", At(2024, 5, 17, 9, 30)},
      {"2024-05-17T09:30Z", At(2024, 5, 17, 9, 30)},
      {"2024-05-17", DateTime{At(2024, 5, 17).ticks, DateTimeKind::Unspecified}},
      {"2024-05-17T11:30:00+02:00", At(2024, 5, 17, 9, 30)},
      {"2024-05-17T00:30:00-01:00", At(2024, 5, 17, 1, 30)},
      {"2024-05-17T09:30:00.5Z", At(2024, 5, 17, 9, 30).AddTicks(5'000'000)},
      {"2024-05-17T09:30:00.123456789Z", At(2024, 5, 17, 9, 30).AddTicks(1'234'567)},
      {"2024-02-30T00:00:00Z", std::nullopt},
      {"2024-05-17T25:00:00Z", std::nullopt},
      {"2024-05-17T09:30:00.Z", std::nullopt},
      {"2024-05-17T09:30:00Zjunk", std::nullopt},
      {"0001-01-01T00:00:00+01:00", std::nullopt},  // before the first tick
      {"17/05/2024", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = DateTime::ParseIso8601(c.text);
    // Stops the test on a mismatch, because the checks below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.expect.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->ticks, c.expect->ticks) << c.text;
      EXPECT_EQ(got->kind, c.expect->kind) << c.text;
    }
  }
}

TEST(DateTime, UtcNowFollowsTheBoundClock) {
  DateTime fixed = At(2030, 1, 2, 3, 4, 5);
  // Returns an Unspecified time on purpose, to show that UtcNow marks its result as Utc whatever
  // the clock says.
  DateTime::SetClock([fixed] { return DateTime{fixed.ticks, DateTimeKind::Unspecified}; });
  EXPECT_EQ(DateTime::UtcNow(), fixed);
  EXPECT_EQ(DateTime::UtcNow().kind, DateTimeKind::Utc);
  DateTime::SetClock({});
  EXPECT_GT(DateTime::UtcNow(), At(2020, 1, 1));
}

}  // namespace
