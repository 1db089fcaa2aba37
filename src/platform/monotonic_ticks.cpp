// Tick arithmetic in 128 bits: nanoseconds since the clock's zero times 182 fit with room to
// spare for any 64-bit count of seconds.
#include "platform/monotonic_ticks.h"

namespace kx::platform {
namespace {

constexpr TickNumber kNanosecondsPerSecond = 1000000000;
// 18.2 ticks a second: a tick is 10,000,000,000 / 182 nanoseconds.
constexpr TickNumber kTicksPerTenSeconds = 182;
constexpr TickNumber kNanosecondsPerTenSeconds = 10 * kNanosecondsPerSecond;

}  // namespace

TickNumber TickOfReading(ClockReading reading) {
  __int128 nanoseconds =
      static_cast<__int128>(reading.seconds) * static_cast<__int128>(kNanosecondsPerSecond) +
      reading.nanoseconds;
  if (nanoseconds <= 0) return 0;
  return static_cast<TickNumber>(nanoseconds) * kTicksPerTenSeconds / kNanosecondsPerTenSeconds;
}

bool TickStartReading(TickNumber tick, std::int64_t mostSeconds, ClockReading& start) {
  // The first nanosecond n with n * 182 / 10^10 >= tick is tick * 10^10 / 182 rounded up. The
  // product stays below 2^128 for every tick a reading can fall in, and far beyond.
  constexpr TickNumber kLargestTick =
      (~TickNumber{0} - kTicksPerTenSeconds) / kNanosecondsPerTenSeconds;
  if (tick > kLargestTick) return false;
  TickNumber nanoseconds =
      (tick * kNanosecondsPerTenSeconds + kTicksPerTenSeconds - 1) / kTicksPerTenSeconds;
  TickNumber seconds = nanoseconds / kNanosecondsPerSecond;
  if (mostSeconds < 0 || seconds > static_cast<TickNumber>(mostSeconds)) return false;
  start.seconds = static_cast<std::int64_t>(seconds);
  start.nanoseconds = static_cast<std::int64_t>(nanoseconds % kNanosecondsPerSecond);
  return true;
}

}  // namespace kx::platform
