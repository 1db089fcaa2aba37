// The BIOS tick count stood in for by the monotonic clock, and the local calendar.
#include <time.h>

#include <cerrno>
#include <limits>

#include "platform/linux_platform.h"
#include "platform/monotonic_ticks.h"

namespace kx::platform {
namespace {

ClockReading ReadMonotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return ClockReading{static_cast<std::int64_t>(now.tv_sec),
                      static_cast<std::int64_t>(now.tv_nsec)};
}

// The tick the monotonic clock is in now, within the day's cycle of ticks.
std::uint64_t MonotonicDayTick() {
  return static_cast<std::uint64_t>(TickOfReading(ReadMonotonic()) % kTicksPerDay);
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
    return sinceMidnight + kTicksPerDay - MonotonicDayTick();
  }();
  return static_cast<std::uint32_t>((MonotonicDayTick() + offset) % kTicksPerDay);
}

void LinuxClock::SleepOneTick() {
  // Sleep until the next tick begins. A signal only interrupts the sleep, so it goes on; a
  // wake-up time the clock cannot hold, or one it refuses, is slept as one tick's length from
  // now, which reaches the next tick too. The sleep never turns into a spin.
  ClockReading wake;
  if (TickStartReading(TickOfReading(ReadMonotonic()) + 1, std::numeric_limits<time_t>::max(),
                       wake)) {
    timespec until{static_cast<time_t>(wake.seconds), static_cast<long>(wake.nanoseconds)};
    int result;
    do {
      result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    } while (result == EINTR);
    if (result == 0) return;
  }
  timespec rest{0, static_cast<long>(kTickNanoseconds)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, &rest) == EINTR) {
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
