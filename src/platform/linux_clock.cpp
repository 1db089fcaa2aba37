// The BIOS tick count stood in for by the monotonic clock, and the local calendar.
#include <time.h>

#include "platform/linux_platform.h"

namespace kx::platform {
namespace {

// Ticks since the monotonic clock's start, at 18.2 a second.
std::uint64_t MonotonicTicks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull +
          static_cast<std::uint64_t>(now.tv_nsec)) *
         182ull / 10000000000ull;
}

tm LocalNow() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::uint32_t LinuxClock::BiosTicks() {
  // Anchor the monotonic count to the time of day once, so the count wraps at midnight like the
  // BIOS count does, while never jumping when the wall clock is set.
  static const std::uint64_t offset = [] {
    tm local = LocalNow();
    std::uint64_t sinceMidnight =
        static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 182 /
        10;
    return sinceMidnight + kTicksPerDay - MonotonicTicks() % kTicksPerDay;
  }();
  return static_cast<std::uint32_t>((MonotonicTicks() + offset) % kTicksPerDay);
}

void LinuxClock::SleepOneTick() {
  std::uint64_t start = MonotonicTicks();
  // The next tick begins at (start + 1) / 18.2 seconds of the monotonic clock.
  std::uint64_t wakeNs = (start + 1) * 10000000000ull / 182ull + 1;
  timespec until{static_cast<time_t>(wakeNs / 1000000000ull),
                 static_cast<long>(wakeNs % 1000000000ull)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

std::int64_t LinuxClock::CalendarSeconds() {
  return static_cast<std::int64_t>(time(nullptr));
}

CivilDate LinuxClock::Today() {
  tm local = LocalNow();
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilTime LinuxClock::TimeOfDayNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return CivilTime{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10000000)};
}

}  // namespace kx::platform
