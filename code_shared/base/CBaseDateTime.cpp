#include "code_shared/base/CBaseDateTime.h"

#include <ctime>

namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days from 1 January of year 1 to 1 January of year (proleptic Gregorian calendar).
int64_t DaysBeforeYear(int64_t year) {
  const int64_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// Calendar day number of a date. Every year counts its real length, so dates in different years
// compare correctly (31 December to 1 January is one day).
int64_t DayNumber(const CBaseDate& date) {
  int64_t days = DaysBeforeYear(date.year);
  const int lastMonth = date.month > 13 ? 13 : date.month;
  for (int m = 1; m < lastMonth; ++m) days += DaysInMonth(date.year, m);
  return days + date.day;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

int DaysBetween(const CBaseDate& a, const CBaseDate& b) {
  return static_cast<int>(DayNumber(a) - DayNumber(b));
}

CBaseDateTime GetLocalDateTime() {
  CBaseDateTime result;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return result;

  int month = local.tm_mon + 1;
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  int year = local.tm_year + 1900;
  if (year < 0) year = 0;
  if (year > 0xFFFF) year = 0xFFFF;
  int day = local.tm_mday;
  if (day < 1) day = 1;
  if (day > DaysInMonth(year, month)) day = DaysInMonth(year, month);

  result.second = static_cast<uint8_t>(local.tm_sec);
  result.minute = static_cast<uint8_t>(local.tm_min);
  result.hour = static_cast<uint8_t>(local.tm_hour);
  result.weekday = static_cast<uint8_t>(local.tm_wday);
  result.yearDay = static_cast<uint16_t>(local.tm_yday);
  result.date.day = static_cast<uint8_t>(day);
  result.date.month = static_cast<uint8_t>(month);
  result.date.year = static_cast<uint16_t>(year);
  return result;
}
