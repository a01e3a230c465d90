// The local date and time record that stamps savegames, and the calendar helpers that sort them.
// The record is stored byte for byte in the savegame register, so its layout is fixed at 10 bytes.
#pragma once

#include <cstdint>

// A calendar date (Gregorian): the last four bytes of CBaseDateTime.
struct CBaseDate {
  uint8_t day = 1;    // 1..31
  uint8_t month = 1;  // 1..12
  uint16_t year = 1970;
};

struct CBaseDateTime {
  uint8_t second = 0;    // 0..59
  uint8_t minute = 0;    // 0..59
  uint8_t hour = 0;      // 0..23
  uint8_t weekday = 0;   // 0 = Sunday
  uint16_t yearDay = 0;  // 0-based day of the year
  CBaseDate date;
};
static_assert(sizeof(CBaseDateTime) == 10, "the savegame register stores the record as 10 bytes");

// Days of month 1..12 in year (29 in February of a leap year); 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Signed count of calendar days from date b to date a (positive when a is later). Dates with an
// out-of-range month or day, as a damaged file may hold, still give a finite answer.
int DaysBetween(const CBaseDate& a, const CBaseDate& b);

// The current local time, with month and day clamped into a valid date.
CBaseDateTime GetLocalDateTime();
