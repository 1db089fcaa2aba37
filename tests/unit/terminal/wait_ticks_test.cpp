// WaitTicks sleeps exactly the ticks asked for, across midnight too, and keeps the serial
// queues moving at every tick and every wake; only the waits of a caller's key or output end
// sooner, and nothing that keeps waking a sleep turns a wait into a spin.
#include <gtest/gtest.h>

#include "session/drop/dropfile.h"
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

// A remote caller on port 1 whose line brings a key and drains a byte in the middle of every
// tick, with the sysop's console watched by waits that look at it.
class WaitingOnTheLine : public ::testing::Test {
 protected:
  void SetUp() override {
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
    fake.serial.drainPerTick = 0;
    fake.serial.queued = std::string(100, 'o');
    fake.clock.duringTick.push_back([this](std::int64_t) {
      fake.serial.PeerTypes("k");
      fake.serial.Drain(1);
    });
  }
  FakePlatform fake;
};

TEST_F(WaitingOnTheLine, APlainWaitWakesForTheLineButSleepsAllItsTicks) {
  WaitTicks(6);
  EXPECT_EQ(fake.clock.sleeps, 6);
  EXPECT_EQ(fake.clock.earlyWakes, 6);
  EXPECT_GE(fake.serial.pumps, 12);  // the queues moved at every wake and every tick
}

TEST_F(WaitingOnTheLine, AWaitEndsSoonerOnlyForWhatItWaitsFor) {
  struct Case {
    WaitEnds ends;
    bool fullWait;
    int sleeps;
  };
  const Case cases[] = {
      {WaitEnds{.key = true}, false, 0},         // the key of the first tick
      {WaitEnds{.mostWaiting = 97}, false, 2},   // the third byte gone, in the third tick
      {WaitEnds{.mostWaiting = 0}, true, 6},     // never in 6 ticks
      {WaitEnds{.consoleKey = [] {}}, true, 6},  // a console with no key
  };
  for (const Case& c : cases) {
    fake.clock.SleepOneTick();
    fake.clock.sleeps = 0;
    fake.serial.received.clear();
    fake.serial.queued = std::string(100, 'o');
    EXPECT_EQ(WaitTicksUnless(6, c.ends), c.fullWait) << c.sleeps;
    EXPECT_EQ(fake.clock.sleeps, c.sleeps) << c.sleeps;
  }
}

TEST_F(WaitingOnTheLine, ASleepThatKeepsWakingSleepsTheRestOfItsTickUnwatched) {
  // A console key that the wait's look leaves where it is would wake every sleep at once.
  fake.console.Type("q");
  EXPECT_TRUE(WaitTicksUnless(2, WaitEnds{.consoleKey = [] {}}));
  EXPECT_EQ(fake.clock.sleeps, 2);
  EXPECT_EQ(fake.clock.earlyWakes, 2 * 32);
}

TEST(WaitTicks, ElapsedTicksCountAcrossMidnight) {
  EXPECT_EQ(TicksElapsed(0x1800AF, 0x1800AF), 0u);
  EXPECT_EQ(TicksElapsed(0x1800AF, 4), 5u);
  EXPECT_EQ(TicksElapsed(10, 20), 10u);
}

}  // namespace kx::testing
