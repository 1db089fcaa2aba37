// Terminal output: the local console path, and the remote path's room rule, its waits in steps
// of 6 ticks, its two-minute give-up, its carrier checks and the sysop's termination key.
#include "terminal/output.h"

#include <gtest/gtest.h>

#include <string>

#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/input.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

constexpr const char* kDatabase = "KULVA.DAT";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A caller line of the run followed by `message`, as the log holds an entry.
bool LogHasEntry(const FakePlatform& fake, const std::string& message) {
  std::string log = fake.ReadFile("KULVA.ERR");
  std::size_t at = log.find("\r\n" + message + "\r\n");
  if (at == std::string::npos) return false;
  std::size_t lineStart = log.rfind("\r\n", at - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
  std::string callerLine = log.substr(lineStart, at - lineStart);
  return callerLine.rfind("UNKNOWN [COM1 2400 07-Mar-1991 ", 0) == 0 &&
         Contains(callerLine, "] rem=");
}

class LocalOutput : public ::testing::Test {
 protected:
  void SetUp() override { runState.gameLoaded = true; }
  FakePlatform fake;
};

TEST_F(LocalOutput, WritesTextUnchangedAndNeverTouchesTheLine) {
  OUTPT("100% sure %s %d\x1B[0m\n\r");
  OUTclr();
  EXPECT_EQ(fake.console.output, "100% sure %s %d\x1B[0m\n\r");
  EXPECT_TRUE(fake.serial.calls.empty());
  EXPECT_EQ(fake.clock.sleeps, 0);
}

TEST_F(LocalOutput, HangupEndsTheRunSavedInsteadOfWriting) {
  fake.process.hangup = true;
  EXPECT_EQ(ExitStatusOf([] { OUTPT("lost text"); }), 0);
  EXPECT_FALSE(Contains(fake.console.output, "lost text"));
  EXPECT_TRUE(Contains(fake.ReadFile("KULVA.ERR"), "\r\n[INPT] Dropped carrier! [0:0/0]\r\n"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

class RemoteOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    runState.secondsAllowed = 900;
    runState.runStart = fake.clock.CalendarSeconds();
    runState.gameLoaded = true;
    ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
  }

  // Notes the tick at which the failure was logged, before the run's end waits for the line.
  void WatchForTheLogEntry() {
    fake.clock.onTick.push_back([this](std::int64_t tick) {
      if (loggedAt < 0 && fake.FileExists("KULVA.ERR")) loggedAt = tick - 1;
    });
  }
  std::int64_t TickOfFailure() const { return loggedAt >= 0 ? loggedAt : fake.clock.totalTicks; }

  FakePlatform fake;
  std::int64_t loggedAt = -1;
};

TEST_F(RemoteOutput, LongestTextGoesIntoAnEmptyQueueAtOnce) {
  std::string text(248, 'x');
  OUTPT(text.c_str());
  EXPECT_EQ(fake.serial.queued, text);
  EXPECT_EQ(fake.clock.sleeps, 0);
  EXPECT_FALSE(Contains(fake.console.output, "x"));
}

TEST_F(RemoteOutput, WaitsInStepsOfSixTicksForRoomForTheTextAndEightMore) {
  // 200 wait and one leaves every 5 ticks: the queue is down to 198 on tick 10, and the look
  // on tick 12 finds the room for 50 + 8.
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(200, 'o');
  bool textSplit = false;
  fake.clock.onTick.push_back([this, &textSplit](std::int64_t tick) {
    if (fake.serial.queued.find('x') != std::string::npos) textSplit = true;
    if (tick % 5 == 0) fake.serial.queued.erase(0, 1);
  });
  std::string text(50, 'x');
  OUTPT(text.c_str());
  EXPECT_EQ(fake.clock.sleeps, 12);
  EXPECT_FALSE(textSplit);
  EXPECT_EQ(fake.serial.queued, std::string(198, 'o') + text);
}

TEST_F(RemoteOutput, EmptyTextWaitsOnlyWhenMoreThan248Wait) {
  struct Case {
    int waiting;
    int sleeps;
  };
  for (Case c : {Case{248, 0}, Case{249, 6}}) {
    fake.clock.sleeps = 0;
    fake.serial.drainPerTick = 1;
    fake.serial.queued = std::string(static_cast<std::size_t>(c.waiting), 'o');
    OUTPT("");
    EXPECT_EQ(fake.clock.sleeps, c.sleeps) << c.waiting;
  }
}

TEST_F(RemoteOutput, HeldTransmitterTimesOutOnceTheQueueIsFull) {
  // After two minutes without room what fits is pushed in (5 of the 50), which starts the wait
  // again; two minutes later the full queue takes nothing and the run ends.
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(250, 'o');
  WatchForTheLogEntry();
  EXPECT_EQ(ExitStatusOf([] { OUTPT(std::string(50, 'x').c_str()); }), 0);
  EXPECT_EQ(TickOfFailure(), 2 * 2184);
  EXPECT_EQ(fake.serial.sent, "");
  EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] I/O Timeout! [7:0/0]"));
  EXPECT_TRUE(Contains(fake.console.output, "ABORT!"));
  EXPECT_TRUE(Contains(fake.console.output, " ALARM!! [OUTPT] I/O Timeout! [7:0/0]"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

TEST_F(RemoteOutput, ADrainingLineIsRefilledAsSoonAsItHasRoom) {
  // The device takes 20 bytes in the middle of each tick. OUTPT: 250 wait, and room for 50 + 8
  // is there in the third tick (190 waiting), where the text goes in, not at the end of its
  // 6-tick step. OUTclr: 100 wait, and at most 8 are left in the fifth tick.
  struct Case {
    int waiting;
    const char* text;  // null: OUTclr
    int sleeps;
  };
  const std::string text(50, 'x');
  fake.clock.duringTick.push_back([this](std::int64_t) { fake.serial.Drain(20); });
  fake.serial.drainPerTick = 0;
  for (Case c : {Case{250, text.c_str(), 2}, Case{100, nullptr, 4}}) {
    fake.clock.SleepOneTick();  // each case starts at the beginning of a tick
    fake.clock.sleeps = 0;
    fake.serial.queued = std::string(static_cast<std::size_t>(c.waiting), 'o');
    if (c.text) {
      OUTPT(c.text);
      EXPECT_EQ(fake.serial.queued, std::string(190, 'o') + text);
    } else {
      OUTclr();
      EXPECT_EQ(fake.serial.queued, "");
    }
    EXPECT_EQ(fake.clock.sleeps, c.sleeps) << c.waiting;
  }
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(RemoteOutput, WakesInTheMiddleOfTicksNeverBringTheGiveUpSooner) {
  // On a held line the caller types and the sysop presses keys in the middle of ticks: each
  // wakes the wait and is taken at once, yet the run still ends 2184 ticks after the last byte
  // went in.
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(250, 'o');
  fake.clock.duringTick.push_back([this](std::int64_t tick) {
    if (tick % 50 == 10) fake.serial.PeerTypes("k");
    if (tick % 50 == 30) fake.console.Type("q");
  });
  WatchForTheLogEntry();
  EXPECT_EQ(ExitStatusOf([] { OUTPT(std::string(50, 'x').c_str()); }), 0);
  EXPECT_EQ(TickOfFailure(), 2 * 2184);
  EXPECT_GE(fake.clock.earlyWakes, 2 * 2 * 2184 / 50);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] I/O Timeout! [7:0/0]"));
}

TEST_F(RemoteOutput, HeldTransmitterTimesOutWhateverTheDriverStillHolds) {
  // The driver's share counts in the 255 bytes that can wait, never beyond them: the queue
  // fills, takes nothing more, and the wait for room ends in the time-out.
  struct Case {
    int driverHolds;
    int waitingInQueue;
    std::int64_t failureTick;
  };
  const Case cases[] = {
      {100, 150, 2 * 2184},  // 6 bytes of room: 5 are pushed in, then the queue is full
      {211, 0, 2 * 2184},    // the driver's two ticks at 19200 bps
      {4000, 0, 2184},       // the BBS's own output still in the driver: full from the start
  };
  int mostWaiting = 0;
  fake.clock.onTick.push_back([&](std::int64_t tick) {
    int waiting = 0;
    if (fake.serial.OutQueued(1, waiting) == 0 && waiting > mostWaiting) mostWaiting = waiting;
    if (loggedAt < 0 && fake.ReadFile("KULVA.ERR") != "") loggedAt = tick - 1;
  });
  for (const Case& c : cases) {
    fake.clock.totalTicks = 0;
    loggedAt = -1;
    mostWaiting = 0;
    fake.WriteFile("KULVA.ERR", "");
    ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
    fake.serial.drainPerTick = 0;
    fake.serial.kernelQueued = c.driverHolds;
    fake.serial.queued = std::string(static_cast<std::size_t>(c.waitingInQueue), 'o');
    EXPECT_EQ(ExitStatusOf([] { OUTPT(std::string(50, 'x').c_str()); }), 0);
    EXPECT_EQ(TickOfFailure(), c.failureTick) << c.driverHolds;
    EXPECT_EQ(mostWaiting, 255) << c.driverHolds;
    EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] I/O Timeout! [7:0/0]")) << c.driverHolds;
  }
}

TEST_F(RemoteOutput, AnOfferOfNothingIsNeverTakenAsSent) {
  // A port that counts more waiting than the queue holds leaves no room to offer anything; the
  // text is not lost in silence, the wait for room ends in the time-out.
  fake.serial.txCapacity = 300;
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(300, 'o');
  WatchForTheLogEntry();
  EXPECT_EQ(ExitStatusOf([] { OUTPT("hello"); }), 0);
  EXPECT_EQ(TickOfFailure(), 2184);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] I/O Timeout! [7:0/0]"));
}

TEST_F(RemoteOutput, TextLongerThanTheQueueGoesOutInPiecesAsRoomAppears) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  fake.serial.drainPerTick = 20;
  OUTPT(text.c_str());
  fake.serial.drainPerTick = 1000;
  for (int tick = 0; tick < 2; ++tick) fake.clock.SleepOneTick();
  EXPECT_EQ(fake.serial.sent, text);
  EXPECT_LT(fake.clock.sleeps, 60);  // about 600 / 20 ticks of sending, never a long wait
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(RemoteOutput, TextLongerThanTheQueueStillTimesOutOnAHeldLine) {
  std::string text(600, 'x');
  fake.serial.drainPerTick = 0;
  EXPECT_EQ(ExitStatusOf([&] { OUTPT(text.c_str()); }), 0);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] I/O Timeout! [7:0/0]"));
}

TEST_F(RemoteOutput, FailingSendEndsTheRunOnlyWithoutCarrier) {
  // A failing port is asked again at once, without waiting, until the two minutes are counted.
  fake.serial.sendStatusOverride = 12;
  fake.serial.carrier = true;
  OUTPT("hello");  // the line is up: the text is lost, the run goes on
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));

  fake.serial.carrier = false;
  EXPECT_EQ(ExitStatusOf([] { OUTPT("hello"); }), 0);
  EXPECT_EQ(fake.serial.queued, "");
  EXPECT_EQ(fake.clock.sleeps, 0);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTPT] Dropped Carrier! [12:0/0]"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

TEST_F(RemoteOutput, SysopEscapeWhileWaitingEndsTheRunWithoutTheText) {
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(255, 'o');
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick == 60) {
      fake.console.Type("\x1B");
      fake.serial.drainPerTick = 1000;
    }
  });
  EXPECT_EQ(ExitStatusOf([] { OUTPT("caller text"); }), 0);
  EXPECT_FALSE(Contains(fake.serial.sent + fake.serial.queued, "caller text"));
  EXPECT_FALSE(Contains(fake.serial.sent, "o"));
  EXPECT_TRUE(Contains(fake.serial.sent, " SYSOP EMERGENCY TERMINATION "));
  EXPECT_TRUE(LogHasEntry(fake, "Sysop Termination!!"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

// The sysop's console, counting the looks for his key: each is a system call on a real one.
class CountedSysopConsole : public FakeConsole {
 public:
  bool KeyWaiting() override {
    ++looks;
    return FakeConsole::KeyWaiting();
  }
  int looks = 0;
};

// A map is hundreds of texts: between waits the console is looked at in the first text of each
// tick only, not in every one.
TEST_F(RemoteOutput, TheSysopsConsoleIsLookedAtOnceATickWhileTextsGoOut) {
  CountedSysopConsole console;
  platform::Sys().console = &console;
  for (int tick = 0; tick < 3; ++tick) {
    for (int text = 0; text < 30; ++text) OUTPT("ab");
    fake.clock.ticks++;  // the clock moves on as texts go out, no wait between them
  }
  EXPECT_EQ(fake.serial.queued.size(), 180U);
  EXPECT_EQ(fake.clock.sleeps, 0);
  EXPECT_EQ(console.looks, 3);
}

// A key wait watched the console to its end: the texts that answer its key, in the same tick,
// need no look of their own.
TEST_F(RemoteOutput, AKeyWaitStandsForTheLookOfItsTick) {
  CountedSysopConsole console;
  platform::Sys().console = &console;
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick == 301) fake.serial.PeerTypes("x");
  });
  EXPECT_EQ(INPT(), 'x');
  OUTPT("the answer");
  EXPECT_EQ(console.looks, 1);  // before the wait began
}

// The sysop's ESC typed in the middle of a long output, after his console was looked at in that
// tick, still ends the run: in the next tick, or at once when a text must wait for room.
TEST_F(RemoteOutput, SysopEscapeDuringALongOutputActsWithinATickOrAtTheNextWait) {
  struct Case {
    const char* what;
    bool queueFull;  // the next text waits for room
    int ticksMoved;  // by the clock before the next text
  };
  for (Case c : {Case{"the next tick", false, 1}, Case{"a wait for room", true, 0}}) {
    FakePlatform fresh;
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    runState.gameLoaded = true;
    ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
    fresh.serial.drainPerTick = 0;
    OUTPT("looked ");
    fresh.console.Type("\x1B");
    OUTPT("same tick ");
    EXPECT_FALSE(fresh.FileExists("KULVA.ERR")) << c.what;
    if (c.queueFull) fresh.serial.queued = std::string(255, 'o');
    fresh.clock.ticks += static_cast<std::uint32_t>(c.ticksMoved);
    fresh.serial.drainPerTick = 1000;
    EXPECT_EQ(ExitStatusOf([] { OUTPT("never sent"); }), 0) << c.what;
    EXPECT_FALSE(Contains(fresh.serial.sent + fresh.serial.queued, "never sent")) << c.what;
    EXPECT_TRUE(Contains(fresh.serial.sent, " SYSOP EMERGENCY TERMINATION ")) << c.what;
    EXPECT_TRUE(LogHasEntry(fresh, "Sysop Termination!!")) << c.what;
    EXPECT_TRUE(fresh.console.keys.empty()) << c.what;
  }
}

TEST_F(RemoteOutput, ClearReturnsOnceAtMostEightWait) {
  struct Case {
    int waiting;
    int driverHolds;
    int drainPerTick;
    int sleeps;
  };
  // 8 waiting: one look, no wait. 100 draining 10 a tick: 40 after one step, 0 after two; the
  // bytes the driver still holds have not left the port either.
  for (Case c : {Case{8, 0, 0, 0}, Case{100, 0, 10, 12}, Case{0, 100, 10, 12}, Case{4, 4, 0, 0}}) {
    fake.clock.sleeps = 0;
    fake.serial.drainPerTick = c.drainPerTick;
    fake.serial.queued = std::string(static_cast<std::size_t>(c.waiting), 'o');
    fake.serial.kernelQueued = c.driverHolds;
    OUTclr();
    EXPECT_EQ(fake.clock.sleeps, c.sleeps) << c.waiting << " + " << c.driverHolds;
  }
}

TEST_F(RemoteOutput, ClearTimesOutWhenTheQueueDoesNotDrain) {
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(9, 'o');
  WatchForTheLogEntry();
  EXPECT_EQ(ExitStatusOf([] { OUTclr(); }), 0);
  EXPECT_EQ(TickOfFailure(), 2184);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTclr] Timeout! [0:0/0]"));
  EXPECT_TRUE(Contains(fake.console.output, " ALARM!! [OUTclr] Timeout! [0:0/0]"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

TEST_F(RemoteOutput, ClearOnAFailingPortEndsTheRunOnlyWithoutCarrier) {
  SerialClose(1);  // every query now answers 3, port not open
  fake.serial.carrier = true;
  OUTclr();
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));

  fake.serial.carrier = false;
  EXPECT_EQ(ExitStatusOf([] { OUTclr(); }), 0);
  EXPECT_TRUE(LogHasEntry(fake, "[OUTclr] Dropped Carrier! [3:0/0]"));
}

}  // namespace
}  // namespace kx::testing
