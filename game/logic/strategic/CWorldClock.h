// The world clock's units: game seconds since midnight of the campaign's first day, and the periodic
// blocks the world runs as the clock passes seconds, minutes, hours and days.
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {

enum class EClockBlock : int32_t {
  Second,    // finances
  Day,       // income and the strategic AI's daily step
  Hour,      // mail and locations
  Minute,    // troops, battles and the strategic AI
  Traders,   // hourly (and daily) restock
  Movement,  // squad movement and encounters
};

inline uint32_t GetClockDay(uint32_t seconds) { return seconds / 86400; }
inline uint32_t GetClockHour(uint32_t seconds) { return (seconds / 3600) % 24; }
// A level started at this time is a night level: before 06:00 or from 23:00.
inline bool IsNightHour(uint32_t seconds) { return GetClockHour(seconds) < 6 || GetClockHour(seconds) == 23; }
inline uint32_t GetClockMinute(uint32_t seconds) { return (seconds / 60) % 60; }

// "hh:mm" of the time of day.
std::string FormatTimeOfDay(uint32_t seconds);

}  // namespace Logic::BK
