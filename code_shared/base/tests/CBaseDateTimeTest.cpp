/*
 * Pins the byte layout of the date record and checks month lengths, day differences and the local
 * clock. DaysBetween(a, b) is tested as a minus b, positive when a is the later date, and its sign
 * also serves as a sort order. Dates with impossible days or months have expected results too, so
 * the arithmetic must stay defined for whatever the fields can hold.
 */
#include "code_shared/base/CBaseDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

CBaseDate D(int day, int month, int year) {
  return {static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year)};
}

TEST(CBaseDateTimeTest, RecordLayoutIsTheStoredOne) {
  EXPECT_EQ(offsetof(CBaseDateTime, second), 0u);
  EXPECT_EQ(offsetof(CBaseDateTime, weekday), 3u);
  EXPECT_EQ(offsetof(CBaseDateTime, yearDay), 4u);
  EXPECT_EQ(offsetof(CBaseDateTime, date) + offsetof(CBaseDate, day), 6u);
  EXPECT_EQ(offsetof(CBaseDateTime, date) + offsetof(CBaseDate, month), 7u);
  EXPECT_EQ(offsetof(CBaseDateTime, date) + offsetof(CBaseDate, year), 8u);
}

TEST(CBaseDateTimeTest, DaysInMonth) {
  // 1900 is no leap year, being divisible by 100 but not by 400, while 2000 is one. A month
  // outside 1..12 has 0 days.
  struct Case {
    int year, month, days;
  } cases[] = {{1900, 2, 28}, {2000, 2, 29},  {2012, 2, 29}, {2013, 2, 28}, {2012, 3, 31},
               {2012, 4, 30}, {2012, 12, 31}, {2012, 0, 0},  {2012, 13, 0}};
  for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CBaseDateTimeTest, DaysBetweenCountsCalendarDays) {
  // 1 March 2011 to 1 March 2012 takes in 29 February 2012, hence 366. The century from 2000 has
  // 100 * 365 days plus 25 leap days (2000 to 2096), hence 36525.
  struct Case {
    CBaseDate a, b;
    int days;
  } cases[] = {
      {D(1, 4, 2012), D(31, 3, 2012), 1},
      {D(1, 1, 2012), D(31, 12, 2011), 1},
      // Across the end of a year and across a leap day in the earlier date's year.
      {D(1, 1, 2013), D(31, 12, 2012), 1},
      {D(1, 3, 2013), D(1, 3, 2012), 365},
      {D(1, 3, 2012), D(1, 3, 2011), 366},
      {D(1, 3, 2012), D(28, 2, 2012), 2},
      {D(1, 3, 1900), D(28, 2, 1900), 1},
      {D(1, 1, 2100), D(1, 1, 2000), 36525},
      {D(31, 12, 2012), D(1, 1, 2013), -1},
      {D(5, 6, 2020), D(5, 6, 2020), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysBetween(c.a, c.b), c.days)
        << int(c.a.day) << "." << int(c.a.month) << "." << c.a.year << " - " << int(c.b.day) << "."
        << int(c.b.month) << "." << c.b.year;
  }
}

TEST(CBaseDateTimeTest, SavegameDatesSortAcrossYears) {
  std::vector<CBaseDate> dates = {D(2, 1, 2013), D(30, 12, 2012), D(1, 1, 2013), D(31, 12, 2012)};
  // Equal dates give 0 and so compare false, as the strict ordering of std::sort requires.
  std::sort(dates.begin(), dates.end(),
            [](const CBaseDate& x, const CBaseDate& y) { return DaysBetween(x, y) < 0; });
  const int expected[][2] = {{30, 2012}, {31, 2012}, {1, 2013}, {2, 2013}};
  for (size_t i = 0; i < dates.size(); ++i) {
    EXPECT_EQ(dates[i].day, expected[i][0]);
    EXPECT_EQ(dates[i].year, expected[i][1]);
  }
}

TEST(CBaseDateTimeTest, DamagedDatesGiveFiniteAnswers) {
  // Out-of-range months and days, as a damaged register may hold, must not read past the month table.
  EXPECT_EQ(DaysBetween(D(1, 0, 2012), D(1, 1, 2012)), 0);
  // A month past December counts as the one after it, so 1.255.2012 falls on 1 January 2013.
  EXPECT_EQ(DaysBetween(D(1, 255, 2012), D(1, 1, 2013)), 0);
  // Day 0 is the day before the first: 0 January 2012 equals 31 December 2011.
  EXPECT_EQ(DaysBetween(D(0, 1, 2012), D(31, 12, 2011)), 0);
  // Takes the extremes of the fields and asks only for a repeatable result, not for a certain
  // number.
  EXPECT_EQ(DaysBetween(D(255, 255, 65535), D(0, 0, 0)), DaysBetween(D(255, 255, 65535), D(0, 0, 0)));
}

TEST(CBaseDateTimeTest, LocalDateTimeIsAValidDate) {
  const CBaseDateTime now = GetLocalDateTime();
  // 60 leaves room for a leap second.
  EXPECT_LE(now.second, 60);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.weekday, 6);
  EXPECT_LE(now.yearDay, 365);
  EXPECT_GE(now.date.month, 1);
  EXPECT_LE(now.date.month, 12);
  EXPECT_GE(now.date.day, 1);
  EXPECT_LE(now.date.day, DaysInMonth(now.date.year, now.date.month));
  EXPECT_GE(now.date.year, 2020);
}

}  // namespace
