// The BIOS tick count stood in for by the performance counter, the sleeps until the next tick
// (in WaitForMultipleObjects on the caller's line, the console and the run's end, so that what
// they bring ends a sleep at once) and the local calendar.
#include <algorithm>
#include <ctime>

#include "platform/monotonic_ticks.h"
#include "platform/windows/services.h"

namespace kx::platform {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

ClockReading ReadMonotonic() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  std::int64_t seconds = count.QuadPart / frequency;
  std::int64_t rest = count.QuadPart % frequency;
  return ClockReading{seconds, rest * kNanosecondsPerSecond / frequency};
}

std::int64_t NanosecondsOf(const ClockReading& reading) {
  return reading.seconds * kNanosecondsPerSecond + reading.nanoseconds;
}

// Nanoseconds from now until `tick` begins (0 once it has).
std::int64_t UntilTick(const ClockReading& now, TickNumber tick) {
  ClockReading start;
  if (!TickStartReading(tick, INT64_MAX / kNanosecondsPerSecond - 1, start))
    return kTickNanoseconds;
  return std::max<std::int64_t>(0, NanosecondsOf(start) - NanosecondsOf(now));
}

// Milliseconds to wait for `nanoseconds`, rounded up so that the wait reaches its moment.
DWORD WaitMilliseconds(std::int64_t nanoseconds) {
  return static_cast<DWORD>((nanoseconds + 999999) / 1000000);
}

// The host's words that end a run (the console closed, an end asked for), as bits, and those that
// have already ended a sleep. Each ends exactly one sleep: the first one after it came, even if
// that sleep starts after it, so a request that lands between a caller's look and his sleep is
// never slept through; the sleeps of the run's ending after it sleep their ticks.
constexpr int kClosedWord = 1;
constexpr int kEndWord = 2;
int sleepEndedFor = 0;

int EndingWords() {
  return (ConsoleClosed() ? kClosedWord : 0) | (EndAsked() ? kEndWord : 0);
}

// True when a word has come that no sleep has ended for yet; it is taken.
bool TakeEndingWordNewToSleeps() {
  const int news = EndingWords() & ~sleepEndedFor;
  sleepEndedFor |= news;
  return news != 0;
}

tm LocalNow() {
  std::time_t now = std::time(nullptr);
  tm local{};
  localtime_s(&local, &now);
  return local;
}

}  // namespace

std::uint32_t WindowsClock::BiosTicks() {
  // Anchored to the time of day once, so the count wraps at midnight like the BIOS count does,
  // while never jumping when the wall clock is set.
  static const std::uint64_t offset = [] {
    tm local = LocalNow();
    std::uint64_t sinceMidnight =
        static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 182 /
        10;
    return sinceMidnight + kTicksPerDay -
           static_cast<std::uint64_t>(TickOfReading(ReadMonotonic()) % kTicksPerDay);
  }();
  return static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(TickOfReading(ReadMonotonic()) % kTicksPerDay) + offset) %
      kTicksPerDay);
}

void WindowsClock::SleepOneTick() {
  Sys().console->Flush();
  // A wait rounded up to whole milliseconds may still end a little early on a coarse timer: it
  // goes on until the tick has moved, each wait at least a millisecond, never a spin.
  const TickNumber from = TickOfReading(ReadMonotonic());
  for (;;) {
    ClockReading now = ReadMonotonic();
    if (TickOfReading(now) != from) return;
    Sleep(std::max<DWORD>(1, WaitMilliseconds(UntilTick(now, from + 1))));
  }
}

Wake WindowsClock::SleepUntilTickOr(const SleepWatch& watch) {
  Platform& sys = Sys();
  sys.console->Flush();
  WaitWatch line =
      watch.port > 0 ? sys.serial->LineWatch(watch.port, watch.mostWaiting) : WaitWatch{};
  WaitWatch keys = watch.console ? sys.console->KeyWatch() : WaitWatch{};
  if (TakeEndingWordNewToSleeps()) return Wake::kSignal;
  if (keys.ready) return Wake::kConsole;
  if (line.ready) return Wake::kLine;

  ClockReading now = ReadMonotonic();
  // The tick at which the sleep ends when nothing comes first.
  const TickNumber until = TickOfReading(now) + static_cast<unsigned>(std::max(watch.ticks, 1));
  std::int64_t wait = UntilTick(now, until);
  const bool lineDue = line.dueNanoseconds >= 0 && line.dueNanoseconds < wait;
  if (lineDue) wait = line.dueNanoseconds;

  HANDLE handles[4];
  DWORD count = 0;
  if (line.descriptor != -1 && (line.input || line.output))
    handles[count++] = HandleOfNumber(line.descriptor);
  const DWORD keysAt = keys.descriptor != -1 && keys.input ? count : MAXDWORD;
  if (keysAt != MAXDWORD) handles[count++] = HandleOfNumber(keys.descriptor);
  // The run's ending event stays set once a word has come: after one has ended a sleep, it is
  // watched no more, or every sleep of the run's ending would end at once. A second word coming
  // during such a sleep ends the next one.
  const DWORD endAt = EndingWords() == 0 ? count : MAXDWORD;
  if (endAt != MAXDWORD) handles[count++] = RunEndingEvent();
  // A save of the game comes after everything else: WaitForMultipleObjects gives the
  // first of the handles that are signalled.
  WaitWatch saves = watch.saves ? sys.files->RenameWatch() : WaitWatch{};
  const DWORD savesAt = saves.descriptor != -1 && saves.input ? count : MAXDWORD;
  if (savesAt != MAXDWORD) handles[count++] = HandleOfNumber(saves.descriptor);

  for (;;) {
    DWORD result = count > 0 ? WaitForMultipleObjects(count, handles, FALSE,
                                                      std::max<DWORD>(1, WaitMilliseconds(wait)))
                             : (Sleep(std::max<DWORD>(1, WaitMilliseconds(wait))), WAIT_TIMEOUT);
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
      DWORD which = result - WAIT_OBJECT_0;
      if (which == endAt) {
        TakeEndingWordNewToSleeps();
        return Wake::kSignal;
      }
      if (which == keysAt) return Wake::kConsole;
      if (which == savesAt) return Wake::kSaved;
      return Wake::kLine;
    }
    if (result != WAIT_TIMEOUT) {
      Sleep(std::max<DWORD>(1, WaitMilliseconds(wait)));  // a failed wait never turns into a spin
      return lineDue ? Wake::kLine : Wake::kTick;
    }
    now = ReadMonotonic();
    if (lineDue || TickOfReading(now) >= until) return lineDue ? Wake::kLine : Wake::kTick;
    wait = UntilTick(now, until);  // a coarse timer ended the wait just short of the tick
  }
}

std::int64_t WindowsClock::CalendarSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

CivilDate WindowsClock::Today() {
  tm local = LocalNow();
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilTime WindowsClock::TimeOfDayNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return CivilTime{local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

}  // namespace kx::platform
