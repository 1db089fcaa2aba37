// The BIOS tick count's arithmetic on readings of the monotonic clock: the tick a reading falls
// in and the reading at which a tick begins, exact for every reading a 64-bit clock can give, so
// a clock that starts far from zero never makes the count jump or a wake-up time go wrong.
#pragma once

#include <cstdint>

namespace kx::platform {

// A reading of the monotonic clock as the kernel gives it.
struct ClockReading {
  std::int64_t seconds;
  std::int64_t nanoseconds;  // 0 to 999,999,999
};

// Ticks at 18.2 a second since the clock's zero. The largest reading holds about 1.7e20 ticks,
// more than 64 bits count.
using TickNumber = unsigned __int128;

// One tick's length in nanoseconds, rounded up: a relative sleep of this long always reaches
// the next tick.
constexpr std::int64_t kTickNanoseconds = 54945055;

// The tick a reading falls in; a reading before the clock's zero falls in tick 0.
TickNumber TickOfReading(ClockReading reading);

// The first reading that falls in `tick`. False when its seconds would pass `mostSeconds`, the
// largest the caller's clock can hold; `start` is then left alone.
bool TickStartReading(TickNumber tick, std::int64_t mostSeconds, ClockReading& start);

}  // namespace kx::platform
