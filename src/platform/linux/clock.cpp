// The BIOS tick count stood in for by the monotonic clock, the sleeps until the next tick (in
// poll on the caller's line and the console, so that what they bring ends a sleep at once), and
// the local calendar.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/linux/services.h"
#include "platform/linux/signals.h"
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

timespec AsTimespec(const ClockReading& reading) {
  return timespec{static_cast<time_t>(reading.seconds), static_cast<long>(reading.nanoseconds)};
}

// The moment the tick `ahead` ticks after the present one begins; false when the clock cannot
// hold it.
bool TickStart(const ClockReading& now, std::int64_t ahead, timespec& start) {
  ClockReading reading;
  if (!TickStartReading(TickOfReading(now) + ahead, std::numeric_limits<time_t>::max(), reading))
    return false;
  start = AsTimespec(reading);
  return true;
}

bool NextTickStart(const ClockReading& now, timespec& start) {
  return TickStart(now, 1, start);
}

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// `from` moved on by `nanoseconds`, or `limit` when that comes first.
timespec LaterBy(const ClockReading& from, std::int64_t nanoseconds, const timespec& limit) {
  constexpr std::int64_t kPerSecond = 1000000000;
  if (nanoseconds / kPerSecond > limit.tv_sec - from.seconds) return limit;
  std::int64_t sum = from.nanoseconds + nanoseconds % kPerSecond;
  timespec at{static_cast<time_t>(from.seconds + nanoseconds / kPerSecond + sum / kPerSecond),
              static_cast<long>(sum % kPerSecond)};
  return Earlier(at, limit) ? at : limit;
}

// Sleeps until `until` whatever signals come; false when the clock refuses that moment.
bool SleepUntil(const timespec& until) {
  int result;
  do {
    result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  } while (result == EINTR);
  return result == 0;
}

// What a poll that returned woke for: a key at the console, else the line's news, else a save
// alone (a key or a byte is never kept waiting for a redraw).
Wake WhatWoke(const pollfd* fds, nfds_t keysAt, nfds_t savesAt, nfds_t count) {
  if (keysAt < savesAt && fds[keysAt].revents) return Wake::kConsole;
  if (keysAt > 0 && fds[0].revents) return Wake::kLine;
  if (savesAt < count && fds[savesAt].revents) return Wake::kSaved;
  return Wake::kLine;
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
  Sys().console->Flush();
  // Sleep until the next tick begins. A signal only interrupts the sleep, so it goes on; a
  // wake-up time the clock cannot hold, or one it refuses, is slept as one tick's length from
  // now, which reaches the next tick too. The sleep never turns into a spin.
  timespec until;
  if (NextTickStart(ReadMonotonic(), until) && SleepUntil(until)) return;
  timespec rest{0, static_cast<long>(kTickNanoseconds)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, &rest) == EINTR) {
  }
}

Wake LinuxClock::SleepUntilTickOr(const SleepWatch& watch) {
  Platform& sys = Sys();
  sys.console->Flush();
  ClockReading now = ReadMonotonic();
  // The start of the tick the sleep is to end at: the next one, or further on for a wait whose
  // end is known.
  timespec tickStart;
  if (!TickStart(now, std::max(watch.ticks, 1), tickStart)) {
    SleepOneTick();
    return Wake::kTick;
  }
  WaitWatch line =
      watch.port > 0 ? sys.serial->LineWatch(watch.port, watch.mostWaiting) : WaitWatch{};
  WaitWatch keys = watch.console ? sys.console->KeyWatch() : WaitWatch{};
  if (keys.ready) return Wake::kConsole;
  if (line.ready) return Wake::kLine;

  // The line's own moment (its output drained as asked) when it comes before that tick.
  timespec deadline = tickStart;
  if (line.dueNanoseconds >= 0) deadline = LaterBy(now, line.dueNanoseconds, tickStart);
  const bool lineDue = Earlier(deadline, tickStart);

  pollfd fds[3];
  nfds_t count = 0;
  if (line.descriptor >= 0 && (line.input || line.output)) {
    short events = static_cast<short>((line.input ? POLLIN : 0) | (line.output ? POLLOUT : 0));
    fds[count++] = pollfd{line.descriptor, events, 0};
  }
  const nfds_t keysAt = count;
  if (keys.descriptor >= 0 && keys.input) fds[count++] = pollfd{keys.descriptor, POLLIN, 0};
  const nfds_t savesAt = count;
  WaitWatch saves = watch.saves ? sys.files->RenameWatch() : WaitWatch{};
  if (saves.descriptor >= 0 && saves.input) fds[count++] = pollfd{saves.descriptor, POLLIN, 0};

  // The host's hang-up or end request ends the first sleep after it came, even one that begins
  // after it but before the game looked at the flags again: the game looks once the sleep ends.
  // The flags stay up, and the sleeps of the run's ending that follow sleep on.
  for (;;) {
    int ready = SleepPollUnlessSignalled(fds, count, deadline);
    if (ready > 0) return WhatWoke(fds, keysAt, savesAt, count);
    if (ready == 0) return lineDue ? Wake::kLine : Wake::kTick;
    if (errno != EINTR) break;
    if (TakeSignalNewToSleeps()) return Wake::kSignal;
  }
  // A poll that fails for another reason still never turns the wait into a spin.
  SleepUntil(deadline);
  return lineDue ? Wake::kLine : Wake::kTick;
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
