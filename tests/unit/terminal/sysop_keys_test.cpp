// The sysop's keys at the console during a remote run, typed as the PC keyboard gives them (0
// and a scan code) and as a terminal sends them (ESC sequences): the time keys, the hang-up, the
// lock-out, the keys line, the chat, and ESC keeping its meaning.
#include "terminal/sysop_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/terminal_keys.h"
#include "session/drop/dropfile.h"
#include "session/lockout.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/chat.h"
#include "terminal/input.h"
#include "terminal/serial.h"
#include "timekeeping/session_clock.h"

namespace kx::testing {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One key as it reaches the console: the PC keyboard's 0 and scan code, or a terminal's bytes.
struct Typed {
  const char* what;
  std::function<void(FakeConsole&)> type;
};

Typed Extended(const char* what, int scanCode) {
  return {what, [scanCode](FakeConsole& console) { console.TypeExtended(scanCode); }};
}
Typed Bytes(const char* what, const char* bytes) {
  return {what, [bytes](FakeConsole& console) { console.Type(bytes); }};
}

class SysopKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "Remote Rita");
    runState.gameLoaded = true;
    runState.secondsAllowed = 900;
    runState.runStart = fake.clock.CalendarSeconds();
    SerialOpen(1, 128, 256, 0, 0);
  }
  std::string Log() const { return fake.ReadFile("KULVA.ERR"); }
  // The sysop's key as it is taken between waits: the exit status when it ended the run, -1 when
  // the run goes on.
  int Take() {
    return ExitStatusOf([] {
      if (CheckSysopKey()) SaveAndExit();
    });
  }

  FakePlatform fake;
};

TEST_F(SysopKeys, ArrowsGiveAndTakeAMinuteAndTheScreenShowsIt) {
  const struct {
    Typed typed;
    int allowed;
    const char* shown;
  } cases[] = {
      {Extended("PC up", platform::kScanUp), 960, " 16:00"},
      {Bytes("xterm up", "\x1B[A"), 960, " 16:00"},
      {Bytes("application-mode up", "\x1BOA"), 960, " 16:00"},
      {Extended("PC down", platform::kScanDown), 840, " 14:00"},
      {Bytes("xterm down", "\x1B[B"), 840, " 14:00"},
  };
  for (const auto& c : cases) {
    runState.secondsAllowed = 900;
    runState.sysopConsoleLooked = false;
    fake.console.output.clear();
    c.typed.type(fake.console);
    EXPECT_EQ(Take(), -1) << c.typed.what;
    EXPECT_EQ(runState.secondsAllowed, c.allowed) << c.typed.what;
    EXPECT_EQ(TimeLeft(), c.allowed) << c.typed.what;
    EXPECT_EQ(fake.console.output,
              std::string("\x1B[14;31H\x1B[1;35m") + c.shown + "\x1B[21;1H\x1B[0m")
        << c.typed.what;
    EXPECT_EQ(fake.random.draws, 0) << c.typed.what;  // the game's generator is left be
  }
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(SysopKeys, TakingTimeStopsAtNone) {
  runState.secondsAllowed = 30;
  fake.console.TypeExtended(platform::kScanDown);
  EXPECT_EQ(Take(), -1);
  EXPECT_EQ(runState.secondsAllowed, 0);
}

TEST_F(SysopKeys, AltHHangsUpWithTheGameSaved) {
  for (const Typed& typed :
       {Extended("PC Alt-H", platform::kScanAltH), Bytes("terminal Alt-H", "\x1Bh"),
        Bytes("terminal Alt-H with shift", "\x1BH")}) {
    FakePlatform fresh;
    SetUp();
    fresh.serial.queued = "PENDING";
    typed.type(fresh.console);
    EXPECT_EQ(Take(), 0) << typed.what;
    std::string log = fresh.ReadFile("KULVA.ERR");
    EXPECT_TRUE(Contains(log, "\r\n[SYSOP] Hung up by the sysop\r\n")) << typed.what << log;
    EXPECT_EQ(fresh.serial.sent + fresh.serial.queued,
              "\x1B[0m\n\r\n\r The sysop has hung up. \n\r\n\r")
        << typed.what;
    EXPECT_TRUE(Contains(fresh.console.output, " ALARM!! Hung up by the sysop")) << typed.what;
    EXPECT_TRUE(fresh.FileExists("KULVA.DAT")) << typed.what;
  }
}

TEST_F(SysopKeys, EscapeAloneOrTwiceStillEndsTheRunAndOtherChordsAreLost) {
  const struct {
    const char* typed;
    bool ends;
  } cases[] = {
      {"\x1B", true},        // ESC with nothing after it
      {"\x1B\x1B", true},    // ESC pressed twice at once
      {"\x1Bx", false},      // Alt-X: no key of the sysop's
      {"\x1B[1;5A", false},  // Ctrl-Up
      {"q", false},
  };
  for (const auto& c : cases) {
    FakePlatform fresh;
    SetUp();
    fresh.console.Type(c.typed);
    EXPECT_EQ(Take(), c.ends ? 0 : -1) << c.typed;
    EXPECT_EQ(Contains(fresh.ReadFile("KULVA.ERR"), "Sysop Termination!!"), c.ends) << c.typed;
    if (!c.ends) {
      EXPECT_FALSE(fresh.FileExists("KULVA.ERR")) << c.typed;
      EXPECT_EQ(runState.secondsAllowed, 900) << c.typed;
    }
  }
}

TEST_F(SysopKeys, F1ShowsTheLineOfKeys) {
  for (const Typed& typed : {Extended("PC F1", platform::kScanF1), Bytes("vt100 F1", "\x1BOP"),
                             Bytes("xterm F1", "\x1B[11~")}) {
    fake.console.output.clear();
    runState.sysopConsoleLooked = false;
    typed.type(fake.console);
    EXPECT_EQ(Take(), -1) << typed.what;
    EXPECT_EQ(fake.console.output,
              "\x1B[23;3H\x1B[0;1;36mESC end  Up/Down +/-1 min  Alt-H hang up  Alt-L lock out "
              "today  Alt-C chat\x1B[21;1H\x1B[0m")
        << typed.what;
  }
}

TEST_F(SysopKeys, KeysOfALocalRunAreNeverTheSysops) {
  callerInfo.remote = false;
  fake.console.TypeExtended(platform::kScanUp);
  EXPECT_FALSE(CheckSysopKey());
  EXPECT_EQ(fake.console.keys.size(), 2u);  // left for the caller
  EXPECT_EQ(runState.secondsAllowed, 900);
}

TEST_F(SysopKeys, AltLLocksTheCallerOutUntilMidnight) {
  fake.WriteFile(kLockOutFile, "19910306 Old Olaf\r\n19910307 Bob\r\n");
  fake.console.Type("\x1Bl");
  EXPECT_EQ(Take(), 0);
  // Yesterday's lock-out is gone, today's are kept.
  EXPECT_EQ(fake.ReadFile(kLockOutFile), "19910307 Bob\r\n19910307 Remote Rita\r\n");
  EXPECT_TRUE(Contains(Log(), "\r\n[SYSOP] Locked out for the rest of the day\r\n")) << Log();
  EXPECT_TRUE(Contains(fake.serial.sent, " The sysop has locked you out of Kultivax for today. "));
  EXPECT_TRUE(fake.FileExists("KULVA.DAT"));

  EXPECT_TRUE(LockedOutToday("REMOTE RITA"));
  EXPECT_TRUE(LockedOutToday("bob"));
  EXPECT_FALSE(LockedOutToday("Old Olaf"));
  EXPECT_FALSE(LockedOutToday("Remote"));
  fake.clock.today = {1991, 3, 8};  // past midnight
  EXPECT_FALSE(LockedOutToday("Remote Rita"));
}

TEST_F(SysopKeys, LockOutThatCannotBeWrittenIsLoggedAndTheRunStillEnds) {
  fake.files.full.insert(kLockOutFile);
  fake.console.TypeExtended(platform::kScanAltL);
  EXPECT_EQ(Take(), 0);
  EXPECT_TRUE(Contains(Log(), "\r\n[SYSOP] Lock-out not written to KULVA.OUT\r\n")) << Log();
  EXPECT_FALSE(LockedOutToday("Remote Rita"));
}

// The sysop's chat: keys scripted at ticks of the fake clock on both sides.
class SysopChat : public SysopKeys {
 protected:
  // At `tick`, `action` happens (a key at the console or on the line).
  void At(std::int64_t tick, std::function<void()> action) {
    fake.clock.onTick.push_back([tick, action](std::int64_t now) {
      if (now == tick) action();
    });
  }
};

TEST_F(SysopChat, BothSidesSeeWhatEachTypesUntilAltCAgain) {
  At(10, [this] { fake.console.Type("Hi Rita\r"); });
  At(50, [this] { fake.serial.PeerTypes("hello!\r"); });
  At(60, [this] { fake.console.Type("Hm"); });
  At(70, [this] { fake.serial.PeerTypes("x\b?"); });
  At(80, [this] { fake.console.TypeExtended(platform::kScanAltC); });
  fake.console.TypeExtended(platform::kScanAltC);
  EXPECT_EQ(Take(), -1);
  EXPECT_EQ(fake.clock.totalTicks, 80);  // each key taken in its tick, the chat over at Alt-C
  // The caller's screen: the opening, the sysop's line in yellow, his own in cyan, each on a
  // line of its own, and the way back to the game.
  const std::string line = fake.serial.sent + fake.serial.queued;
  EXPECT_TRUE(Contains(line, "*** The sysop is here to chat with you ***")) << line;
  EXPECT_TRUE(Contains(line, "\x1B[1;33mHi Rita\r\n")) << line;
  EXPECT_TRUE(Contains(line, "\x1B[1;36mhello!\r\n")) << line;
  EXPECT_TRUE(Contains(line, "\x1B[1;33mHm\r\n\x1B[1;36mx\b \b?")) << line;
  EXPECT_TRUE(Contains(line, "*** Back to the game ***")) << line;
  // The sysop's screen shows the same, and the status screen again at the end.
  const std::string console = fake.console.output;
  EXPECT_TRUE(Contains(console, "Chat with Remote Rita: Alt-C ends it.")) << console;
  EXPECT_TRUE(Contains(console, "\x1B[1;33mHi Rita\r\n")) << console;
  EXPECT_TRUE(Contains(console, "\x1B[1;36mhello!\r\n")) << console;
  EXPECT_TRUE(Contains(console.substr(console.rfind("\x1B[2J")), "Press [ESCAPE]")) << console;
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(SysopChat, CallersTimeStandsStillMeanwhile) {
  // Twelve minutes of chat for a caller with fifteen: he still has them after it.
  const int chatTicks = 12 * 1092;
  At(chatTicks, [this] {
    fake.console.Type(
        "\x1B"
        "c");
  });
  fake.console.TypeExtended(platform::kScanAltC);
  EXPECT_EQ(Take(), -1);
  EXPECT_GE(fake.clock.totalTicks, chatTicks);
  EXPECT_EQ(TimeLeft(), 900);
  EXPECT_TRUE(Contains(fake.console.output, "\x1B[14;31H\x1B[1;35m 15:00")) << fake.console.output;
}

TEST_F(SysopChat, IdleTimeOutStandsStillMeanwhile) {
  // The caller is idle 100 ticks, then the sysop chats for three minutes (longer than the
  // idle time-out), then the caller types: his key is read, not the time-out.
  At(100, [this] { fake.console.TypeExtended(platform::kScanAltC); });
  At(100 + 3 * 1092, [this] { fake.console.TypeExtended(platform::kScanAltC); });
  At(100 + 3 * 1092 + 1000, [this] { fake.serial.PeerTypes("k"); });
  unsigned char key = 0;
  EXPECT_EQ(ExitStatusOf([&] { key = INPT(); }), -1) << Log();
  EXPECT_EQ(key, 'k');
  EXPECT_FALSE(Contains(Log(), "Timeout"));
}

TEST_F(SysopChat, EscapeAndAltHInTheChatEndTheCallersRunSaved) {
  const struct {
    const char* typed;
    const char* logged;
  } cases[] = {{"\x1B", "Sysop Termination!!"}, {"\x1Bh", "[SYSOP] Hung up by the sysop"}};
  for (const auto& c : cases) {
    FakePlatform fresh;
    SetUp();
    fresh.clock.onTick.push_back([&](std::int64_t now) {
      if (now == 20) fresh.console.Type(c.typed);
    });
    fresh.console.TypeExtended(platform::kScanAltC);
    EXPECT_EQ(Take(), 0) << c.typed;
    EXPECT_TRUE(Contains(fresh.ReadFile("KULVA.ERR"), c.logged)) << c.typed;
    EXPECT_TRUE(fresh.FileExists("KULVA.DAT")) << c.typed;
    EXPECT_FALSE(ChatUnderWay()) << c.typed;
  }
}

TEST_F(SysopChat, ADroppedLineEndsTheChatAndThenTheRun) {
  At(20, [this] {
    fake.serial.carrier = false;
    fake.serial.pendingErrors = platform::kErrBreak;
  });
  fake.console.TypeExtended(platform::kScanAltC);
  EXPECT_EQ(Take(), -1);  // the chat is over; the game's next read of the line ends the run
  EXPECT_LT(fake.clock.totalTicks, 100);
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_TRUE(Contains(Log(), "[INPT] Dropped carrier! ")) << Log();
}

}  // namespace
}  // namespace kx::testing
