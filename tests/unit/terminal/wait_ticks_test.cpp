// WaitTicks sleeps exactly the ticks asked for, across midnight too, and keeps the serial
// queues moving at every tick.
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "terminal/serial.h"

namespace kx::testing {

TEST(WaitTicks, SleepsExactlyTheTicksAskedForAcrossMidnight) {
  struct Case {
    std::uint32_t start;
    int ticks;
    std::uint32_t end;
  };
  const Case cases[] = {
      {1000, 6, 1006},
      {platform::kTicksPerDay - 3, 5, 2},  // the count goes back to 0 at midnight
      {platform::kTicksPerDay - 1, 1, 0},
      {platform::kTicksPerDay - 2184, 2184, 0},
      {0, 2, 2},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.clock.ticks = c.start;
    WaitTicks(c.ticks);
    EXPECT_EQ(fake.clock.sleeps, c.ticks) << "from " << c.start;
    EXPECT_EQ(fake.clock.ticks, c.end) << "from " << c.start;
    EXPECT_GE(fake.serial.pumps, c.ticks) << "from " << c.start;
  }
}

TEST(WaitTicks, NoTicksReturnsWithoutSleeping) {
  FakePlatform fake;
  fake.clock.ticks = platform::kTicksPerDay - 1;
  WaitTicks(0);
  EXPECT_EQ(fake.clock.sleeps, 0);
}

TEST(WaitTicks, ElapsedTicksCountAcrossMidnight) {
  EXPECT_EQ(TicksElapsed(0x1800AF, 0x1800AF), 0u);
  EXPECT_EQ(TicksElapsed(0x1800AF, 4), 5u);
  EXPECT_EQ(TicksElapsed(10, 20), 10u);
}

}  // namespace kx::testing
