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

// What a sleep watches besides the clock.
struct SleepWatch {
  int port = 0;          // the caller's line, as its serial library says to watch it; 0 for none
  int mostWaiting = -1;  // also wake once no more than this many bytes wait to leave that port
  bool console = false;  // wake for a key at the console
  bool saves = false;    // wake for a save of the game (the file table's RenameWatch)
  // Sleep until the tick count has moved on by this many (1 or more), unless news comes first:
  // a wait whose end is known sleeps to it in one sleep.
  int ticks = 1;
};

// What ended a sleep.
enum class Wake {
  kTick,     // the tick count moved on
  kLine,     // the caller's line has news: a byte, a hang-up, or the output drained as asked
  kConsole,  // a key waits at the console
  kSignal,   // the host hung up or asked the door to end
  kSaved,    // a run saved the game (a key or the line's news, when both came, wins)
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
  // Sleeps until the tick count has moved on by `watch.ticks` or, sooner, until what `watch`
  // names has news, or the host hangs up or asks the door to end. The ticks counted are the clock's
  // alone: an early wake never moves them. The console's gathered output is written first. The
  // default watches nothing and sleeps the tick.
  virtual Wake SleepUntilTickOr(const SleepWatch& watch) {
    (void)watch;
    SleepOneTick();
    return Wake::kTick;
  }
  // The calendar time in whole seconds.
  virtual std::int64_t CalendarSeconds() = 0;
  virtual CivilDate Today() = 0;
  virtual CivilTime TimeOfDayNow() = 0;
};

}  // namespace kx::platform
