// The caller's allowance on the fake clock: the time left, the once-a-minute warnings of the
// last five minutes and the automatic logoff with its log line and save.
#include "timekeeping/session_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

constexpr int kLogoff = -1;

const std::string kLogoffText = "\a\n\r\n\r\x1b[5m\aAUTO-LOGOFF initiated...!\n\r\n\r\x1b[0m";

std::string WarningText(int minutes) {
  return "\a\n\r\n\r\x1b[5m\aWARNING! " + std::to_string(minutes) + " minutes left!\n\r\n\r\x1b[0m";
}

class SessionClock : public ::testing::Test {
 protected:
  void SetUp() override { runState.runStart = fake.clock.CalendarSeconds(); }
  // Puts the clock `seconds` after the start of the run.
  void At(std::int64_t seconds) { fake.clock.startSeconds = runState.runStart + seconds; }

  FakePlatform fake;
};

TEST(SessionClockChecks, WarnOncePerBegunMinuteAndLogOffPastTheAllowance) {
  struct Check {
    std::int64_t elapsed;
    int announced;  // the minutes the warning announces, 0 for none, or kLogoff
  };
  struct Case {
    const char* name;
    std::int16_t allowed;
    bool sysopMode;
    std::vector<Check> checks;
  };
  const std::vector<Case> cases = {
      {"900 seconds",
       900,
       false,
       {{601, 5}, {620, 0}, {660, 0}, {661, 4}, {900, 1}, {901, kLogoff}}},
      // Idle from 6 minutes left to under 2: only the minute of each check is announced.
      {"idle caller",
       900,
       false,
       {{540, 0}, {800, 2}, {850, 1}, {899, 0}, {900, 0}, {901, kLogoff}}},
      {"no minutes left", 0, false, {{0, 1}, {0, 0}, {1, kLogoff}}},
      {"sysop mode", 3600, true, {{3300, 0}, {3301, 5}, {3600, 1}, {3601, kLogoff}}},
      {"longest allowance", 32767, false, {{32468, 5}, {32767, 1}, {32768, kLogoff}}},
      // A run that outlasts the 16-bit seconds is not taken for one that has just begun.
      {"past nine hours", 900, false, {{65536 + 600, kLogoff}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    callerInfo.ansi = true;
    runState.sysopMode = c.sysopMode;
    runState.secondsAllowed = c.allowed;
    runState.runStart = fake.clock.CalendarSeconds();
    for (const Check& check : c.checks) {
      SCOPED_TRACE(check.elapsed);
      fake.clock.startSeconds = runState.runStart + check.elapsed;
      fake.console.output.clear();
      if (check.announced == kLogoff) {
        EXPECT_EQ(ExitStatusOf(CheckTimeLeft), 0);
        EXPECT_EQ(fake.console.output, kLogoffText);
      } else {
        EXPECT_EQ(ExitStatusOf(CheckTimeLeft), -1);
        EXPECT_EQ(fake.console.output, check.announced ? WarningText(check.announced) : "");
      }
    }
  }
}

TEST_F(SessionClock, LogoffIsLoggedAndSavesTheGame) {
  runState.secondsAllowed = 900;
  runState.gameLoaded = true;
  At(901);
  EXPECT_EQ(ExitStatusOf(CheckTimeLeft), 0);
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("rem=00:-1.0\r\nAuto-Logoff! (Timelimit)\r\n"), std::string::npos) << log;
  EXPECT_TRUE(fake.FileExists("KULVA.DAT"));
}

TEST_F(SessionClock, PlainCallerGetsNoEscapeSequence) {
  callerInfo.ansi = false;
  runState.secondsAllowed = 900;
  At(601);
  CheckTimeLeft();
  EXPECT_EQ(fake.console.output, "\a\n\r\n\r\aWARNING! 5 minutes left!\n\r\n\r");
  At(901);
  EXPECT_EQ(ExitStatusOf(CheckTimeLeft), 0);
  EXPECT_EQ(fake.console.output.find('\x1b'), std::string::npos);
}

TEST_F(SessionClock, TimeLeftIsTheAllowanceLessTheElapsedSeconds) {
  struct Case {
    std::int16_t allowed;
    std::int64_t elapsed;
    std::int16_t left;
  };
  const std::vector<Case> cases = {
      {900, 0, 900},         {900, 299, 601},    {900, 901, -1},
      {0, 61, -61},          {32767, 32768, -1}, {900, -20, 920},  // the clock was set back
      {900, 100000, -32768},                                       // held, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    runState.secondsAllowed = c.allowed;
    At(c.elapsed);
    EXPECT_EQ(TimeLeft(), c.left);
  }
  At(100000);
  EXPECT_EQ(ElapsedSeconds(), 32767);
}

}  // namespace
}  // namespace kx::testing
