// The tick arithmetic on monotonic clock readings: exact from the clock's zero to the largest
// reading a 64-bit clock can give, each tick beginning where the one before ends, and a wake-up
// reading that the clock cannot hold reported as such.
#include "platform/monotonic_ticks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kx::platform {
namespace {

constexpr std::int64_t kMostSeconds = std::numeric_limits<std::int64_t>::max();
// The largest reading of the kernel's 64-bit nanosecond clock.
constexpr ClockReading kKernelLargest{9223372036, 854775807};

TEST(MonotonicTicks, TickOfAReadingIsExactAcrossTheWholeRange) {
  // Every 5 seconds hold exactly 91 ticks, so each reading's tick is told as whole 5-second
  // spans and the ticks begun in the last one.
  struct Case {
    ClockReading reading;
    std::uint64_t spans;
    unsigned ticksIntoSpan;
  };
  const Case cases[] = {
      {{0, 0}, 0, 0},
      {{0, 54945054}, 0, 0},  // the last nanosecond of tick 0
      {{0, 54945055}, 0, 1},
      {{4, 999999999}, 0, 90},
      {{5, 0}, 1, 0},
      {{101354000, 0}, 20270800, 0},    // past 2^64 nanoseconds times 182
      {{4000000000, 0}, 800000000, 0},  // a time namespace far from zero
      {{4000000002, 500000000}, 800000000, 45},
      {kKernelLargest, 1844674407, 33},
      {{kMostSeconds - 2, 0}, 1844674407370955161, 0},
      {{kMostSeconds, 999999999}, 1844674407370955161, 54},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickOfReading(c.reading), TickNumber{c.spans} * 91 + c.ticksIntoSpan)
        << c.reading.seconds << " s " << c.reading.nanoseconds << " ns";
  }
  EXPECT_EQ(TickOfReading({-1, 999999999}), TickNumber{0});
  EXPECT_EQ(TickOfReading({std::numeric_limits<std::int64_t>::min(), 0}), TickNumber{0});
}

TEST(MonotonicTicks, EachTickBeginsWhereTheOneBeforeEnds) {
  const ClockReading readings[] = {
      {0, 0},
      {0, 54945054},
      {17, 123456789},
      {101353999, 999999999},
      {4000000000, 0},
      {4000000001, 99999999},
      kKernelLargest,
      {kMostSeconds - 10, 0},
      {kMostSeconds - 3, 999999999},
  };
  for (const ClockReading& now : readings) {
    TickNumber tick = TickOfReading(now);
    ClockReading next{};
    ASSERT_TRUE(TickStartReading(tick + 1, kMostSeconds, next)) << now.seconds;
    EXPECT_TRUE(next.seconds > now.seconds ||
                (next.seconds == now.seconds && next.nanoseconds > now.nanoseconds))
        << now.seconds;
    EXPECT_GE(next.nanoseconds, 0);
    EXPECT_LT(next.nanoseconds, 1000000000);
    EXPECT_EQ(TickOfReading(next), tick + 1) << now.seconds;
    ClockReading justBefore = next.nanoseconds > 0
                                  ? ClockReading{next.seconds, next.nanoseconds - 1}
                                  : ClockReading{next.seconds - 1, 999999999};
    EXPECT_EQ(TickOfReading(justBefore), tick) << now.seconds;

    ClockReading own{};
    ASSERT_TRUE(TickStartReading(tick, kMostSeconds, own));
    EXPECT_EQ(TickOfReading(own), tick);
  }
}

TEST(MonotonicTicks, AWakeUpPastTheClocksLargestReadingCannotBeHeld) {
  ClockReading untouched{1, 2};
  ClockReading start = untouched;
  // The tick after the last reading of a 64-bit clock begins past it.
  EXPECT_FALSE(TickStartReading(TickOfReading({kMostSeconds, 999999999}) + 1, kMostSeconds, start));
  EXPECT_FALSE(TickStartReading(~TickNumber{0}, kMostSeconds, start));
  EXPECT_EQ(start.seconds, untouched.seconds);
  EXPECT_EQ(start.nanoseconds, untouched.nanoseconds);

  // A clock of 32-bit seconds holds the ticks up to its last second, and none after.
  constexpr std::int64_t kMost32 = std::numeric_limits<std::int32_t>::max();
  TickNumber last = TickOfReading({kMost32, 999999999});
  EXPECT_TRUE(TickStartReading(last, kMost32, start));
  EXPECT_EQ(start.seconds, kMost32);
  EXPECT_FALSE(TickStartReading(last + 1, kMost32, start));
}

}  // namespace
}  // namespace kx::platform
