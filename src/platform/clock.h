// The machine's sense of time: the BIOS timer tick count, the calendar time in seconds and the
// local date and time of day. A waiting door sleeps until the next tick; it never spins.
#pragma once

#include <cstdint>

namespace kx::platform {

// 18.2 ticks a second; the count goes back to 0 after this many ticks, at midnight.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

struct CivilDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

struct CivilTime {
  int hour;
  int minute;
  int second;
  int hundredths;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The tick count since midnight, 0 to kTicksPerDay - 1.
  virtual std::uint32_t BiosTicks() = 0;
  // Sleeps until the tick count has moved on by one.
  virtual void SleepOneTick() = 0;
  // The calendar time in whole seconds.
  virtual std::int64_t CalendarSeconds() = 0;
  virtual CivilDate Today() = 0;
  virtual CivilTime TimeOfDayNow() = 0;
};

}  // namespace kx::platform
