// Terminal input: a remote caller's keys, noise, lost carrier and silence; the sysop's ESC; the
// local keyboard and its end; the key filter; and line editing with its bound.
#include "terminal/input.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/socket.h>
#endif

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include "platform/linux/telnet.h"
#endif
#include "platform/platform.h"
#include "platform/serial_library.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

constexpr const char* kDatabase = "KULVA.DAT";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    count++;
  }
  return count;
}

// The last line of the log.
std::string LastMessage(const FakePlatform& fake) {
  std::string log = fake.ReadFile("KULVA.ERR");
  if (log.size() < 2) return "";
  std::size_t end = log.size() - 2;
  std::size_t start = log.rfind("\r\n", end - 1);
  return log.substr(start == std::string::npos ? 0 : start + 2,
                    end - (start == std::string::npos ? 0 : start + 2));
}

// A remote caller on port 1, with a game that SaveAndExit will write.
void StartRemoteRun(bool openPort) {
  callerInfo.remote = true;
  callerInfo.portNumber = 1;
  runState.gameLoaded = true;
  if (openPort) SerialOpen(1, 128, 256, 0, 0);
}

class RemoteInput : public ::testing::Test {
 protected:
  void SetUp() override {
    StartRemoteRun(true);
    ASSERT_TRUE(fake.serial.open);
  }
  std::string Log() const { return fake.ReadFile("KULVA.ERR"); }

  FakePlatform fake;
};

TEST_F(RemoteInput, SilentCallerTimesOutAtThe1091stWait) {
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(fake.clock.sleeps, 1091 * 2);
  EXPECT_EQ(fake.clock.sleepCalls, 1);  // the polls are slept as one sleep, not tick by tick
  EXPECT_EQ(LastMessage(fake), "[INPT] Timeout! [10:0/60b0]");
  // The alarm shows the reason without the numbers.
  EXPECT_TRUE(Contains(fake.console.output, " ALARM!! [INPT] Timeout! \x1B[21;1H"));
  EXPECT_TRUE(Contains(fake.console.output, "ABORT!"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

TEST_F(RemoteInput, NoiseIsLoggedEachTimeWithoutResettingTheTimeOut) {
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick % 100 == 0) fake.serial.pendingErrors = platform::kErrOverrun;
  });
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(fake.clock.sleeps, 2182);
  EXPECT_EQ(
      Occurrences(Log(), "\r\n[INPT] UART reports line noise or data overrun[10:20/60b0]\r\n"), 21);
  EXPECT_EQ(LastMessage(fake), "[INPT] Timeout! [10:0/60b0]");
}

TEST_F(RemoteInput, KeyWithAFramingErrorIsLoggedAndReturned) {
  fake.serial.PeerTypes("K", platform::kErrFraming);
  EXPECT_EQ(INPT(), 'K');
  EXPECT_EQ(LastMessage(fake), "[INPT] UART reports line noise or data overrun[0:40/60b0]");
}

TEST_F(RemoteInput, KeyIsTakenAsItsTickEnds) {
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick == 301) fake.serial.PeerTypes("x");
  });
  EXPECT_EQ(INPT(), 'x');
  EXPECT_EQ(fake.clock.sleeps, 301);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

// A serial line hands its output on a little at a time as the waits pump it, so a wait for a key
// sleeps tick by tick while bytes wait to leave, and to its end in one sleep once they are gone.
TEST_F(RemoteInput, AKeyWaitSleepsTickByTickOnlyWhileOutputWaits) {
  fake.serial.drainPerTick = 10;
  fake.serial.queued = std::string(100, 'o');
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick == 301) fake.serial.PeerTypes("x");
  });
  EXPECT_EQ(INPT(), 'x');
  EXPECT_EQ(fake.serial.sent, std::string(100, 'o'));
  EXPECT_EQ(fake.clock.sleeps, 301);
  EXPECT_EQ(fake.clock.sleepCalls, 10 + 1);
}

TEST_F(RemoteInput, KeyInTheMiddleOfAPollEndsItsWaitAtOnce) {
  // The poll of tick 300 found nothing; the key comes between ticks 301 and 302 and is taken
  // then, not at the poll of tick 302.
  fake.clock.duringTick.push_back([this](std::int64_t tick) {
    if (tick == 301) fake.serial.PeerTypes("x");
  });
  EXPECT_EQ(INPT(), 'x');
  EXPECT_EQ(fake.clock.sleeps, 301);
  EXPECT_EQ(fake.clock.earlyWakes, 1);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(RemoteInput, KeysInTheMiddleOfPollsNeverBringTheTimeOutSooner) {
  // The sysop presses a key that is no ESC in the middle of every 100th tick: each is taken at
  // once and lost, and the silent caller still times out at the 1091st wait.
  fake.clock.duringTick.push_back([this](std::int64_t tick) {
    if (tick % 100 == 51) fake.console.Type("q");
  });
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(fake.clock.sleeps, 1091 * 2);
  EXPECT_EQ(fake.clock.earlyWakes, 22);  // ticks 51, 151, ... 2151
  EXPECT_TRUE(fake.console.keys.empty());
  EXPECT_EQ(LastMessage(fake), "[INPT] Timeout! [10:0/60b0]");
}

TEST_F(RemoteInput, SysopEscapeInTheMiddleOfAPollEndsTheRunAtOnce) {
  std::int64_t loggedAt = -1;
  fake.clock.duringTick.push_back([this](std::int64_t tick) {
    if (tick == 501) fake.console.Type("\x1B");
  });
  fake.clock.onTick.push_back([&](std::int64_t tick) {
    if (loggedAt < 0 && fake.FileExists("KULVA.ERR")) loggedAt = tick - 1;
  });
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(loggedAt < 0 ? fake.clock.totalTicks : loggedAt, 501);
  EXPECT_EQ(LastMessage(fake), "Sysop Termination!!");
  EXPECT_TRUE(Contains(fake.serial.sent, " SYSOP EMERGENCY TERMINATION "));
}

TEST(RemoteInputFailure, LineFailuresEndTheRunSaved) {
  struct Case {
    const char* name;
    std::uint16_t errors;
    const char* peerKey;  // null: nothing arrives
    bool carrier;
    bool portOpen;
    const char* alarm;
    const char* logged;
  };
  const Case cases[] = {
      {"break without carrier", platform::kErrBreak, nullptr, false, true,
       "[INPT] Dropped carrier! ", "[INPT] Dropped carrier! [10:80/6030]"},
      {"key with framing error, no carrier", platform::kErrFraming, "k", false, true,
       "[INPT] Dropped carrier! ", "[INPT] Dropped carrier! [0:40/6030]"},
      {"port not open", 0, nullptr, true, false, "[INPT] Contact Orvandel Simulations! ",
       "[INPT] Contact Orvandel Simulations! [3:0/60b0]"},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    StartRemoteRun(c.portOpen);
    fresh.serial.carrier = c.carrier;
    if (c.peerKey) {
      fresh.serial.PeerTypes(c.peerKey, c.errors);
    } else {
      fresh.serial.pendingErrors = c.errors;
    }
    EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0) << c.name;
    EXPECT_LT(fresh.clock.totalTicks, 2182) << c.name;  // at once, not by the time-out
    EXPECT_EQ(LastMessage(fresh), c.logged) << c.name;
    EXPECT_TRUE(Contains(fresh.console.output, std::string(" ALARM!! ") + c.alarm + "\x1B[21;1H"))
        << c.name;
    EXPECT_TRUE(fresh.FileExists(kDatabase)) << c.name;
  }
}

TEST_F(RemoteInput, SysopKeyOtherThanEscapeIsLost) {
  fake.console.Type("Z");
  fake.serial.PeerTypes("k");
  EXPECT_EQ(INPT(), 'k');
  EXPECT_TRUE(fake.console.keys.empty());
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST_F(RemoteInput, SysopEscapePurgesAnnouncesLogsAndSaves) {
  fake.serial.queued = "PENDING OUTPUT";
  fake.console.Type("\x1B");
  fake.serial.PeerTypes("k");
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  std::string line = fake.serial.sent + fake.serial.queued;
  EXPECT_EQ(line, "\x1B[0m\n\r\n\r SYSOP EMERGENCY TERMINATION \n\r\n\r");
  ASSERT_FALSE(fake.serial.calls.empty());
  EXPECT_EQ(fake.serial.calls[1], "purgeout");  // right after the port was opened
  EXPECT_EQ(LastMessage(fake), "Sysop Termination!!");
  EXPECT_TRUE(Contains(fake.console.output, " ALARM!! Sysop Termination!!"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

TEST_F(RemoteInput, LostConsoleNeitherEndsNorDisturbsTheCaller) {
  fake.console.lost = true;  // the sysop's keyboard is at its end
  fake.process.hangup = true;
  fake.serial.PeerTypes("k");
  EXPECT_EQ(INPT(), 'k');
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST(LocalInput, KeysComeFromTheKeyboardAndEscapeIsOrdinary) {
  FakePlatform fake;
  fake.console.Type("\x1B\tq");
  EXPECT_EQ(INPT(), 27);
  EXPECT_EQ(INPT(), ' ');
  EXPECT_EQ(INPT(), 'q');
  EXPECT_TRUE(fake.serial.calls.empty());
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

TEST(LocalInput, EndedKeyboardOrHangupIsADroppedCarrier) {
  struct Case {
    const char* name;
    bool hangup;
    bool lineInput;
  };
  const Case cases[] = {{"input at its end, key", false, false},
                        {"input at its end, line", false, true},
                        {"hang-up, key", true, false},
                        {"hang-up, line", true, true}};
  for (const Case& c : cases) {
    FakePlatform fake;
    runState.gameLoaded = true;
    if (c.hangup) {
      fake.process.hangup = true;
      fake.console.Type("typed ahead\r");
    }
    EXPECT_EQ(ExitStatusOf([&] {
                char line[72];
                if (c.lineInput) {
                  GetLine(line, sizeof line);
                } else {
                  INPT();
                }
              }),
              0)
        << c.name;
    EXPECT_EQ(LastMessage(fake), "[INPT] Dropped carrier! [0:0/0]") << c.name;
    EXPECT_TRUE(fake.FileExists(kDatabase)) << c.name;
  }
}

// A caller the host relays through standard input and output ("/STDIO"): his keys come from the
// console, but his silence and his allowance end the run as a remote caller's would.
class StdioInput : public ::testing::Test {
 protected:
  void SetUp() override {
    runState.callerOnStdio = true;
    runState.gameLoaded = true;
    runState.runStart = fake.clock.CalendarSeconds();
    runState.secondsAllowed = 3600;
  }
  FakePlatform fake;
};

// A silent caller times out at the 1091st wait, at a command key or in the middle of a line, and
// is saved; there is no UART, so the log's numbers are those of an empty line.
TEST_F(StdioInput, SilentCallerTimesOutAtThe1091stWait) {
  for (bool inALine : {false, true}) {
    SCOPED_TRACE(inALine ? "in a line" : "at a key");
    FakePlatform fresh;
    SetUp();
    if (inALine) {
      fresh.console.Type("1");
    }
    EXPECT_EQ(ExitStatusOf([&] {
                char line[72];
                if (inALine) {
                  GetLine(line, sizeof line);
                } else {
                  INPT();
                }
              }),
              0);
    EXPECT_EQ(fresh.clock.sleeps, 1091 * 2);
    EXPECT_EQ(LastMessage(fresh), "[INPT] Timeout! [10:0/0]");
    EXPECT_TRUE(fresh.FileExists(kDatabase));
    EXPECT_EQ(fresh.console.output, inALine ? "1" : "");  // no status screen on his line
  }
}

TEST_F(StdioInput, KeyInTheMiddleOfAPollEndsItsWaitAtOnce) {
  fake.clock.duringTick.push_back([this](std::int64_t tick) {
    if (tick == 301) fake.console.Type("x");
  });
  EXPECT_EQ(INPT(), 'x');
  EXPECT_EQ(fake.clock.sleeps, 301);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

// His allowance ends the run while he is idle: 60 seconds allowed, logged off at the first poll
// past them (tick 1112 is second 61 of the fake clock), the game saved.
TEST_F(StdioInput, AllowanceEndsAnIdleCaller) {
  runState.secondsAllowed = 60;
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(fake.clock.sleeps, 1112);
  EXPECT_EQ(LastMessage(fake), "Auto-Logoff! (Timelimit)");
  EXPECT_TRUE(Contains(fake.console.output, "\aAUTO-LOGOFF initiated...!\n\r\n\r"));
  EXPECT_TRUE(fake.FileExists(kDatabase));
}

// His line is edited key by key as the console edits it: backspace and DEL erase, CR or LF ends
// it, the LF of a CR LF left over from the last line is no empty answer, an extended key is left
// out, and keys past the buffer are neither kept nor echoed.
TEST_F(StdioInput, GetLineEditsAsTheConsoleDoes) {
  struct Case {
    const char* typed;
    std::size_t size;
    const char* stored;
    const char* echoed;
  };
  const Case cases[] = {
      {"1\x7F"
       "2\r",
       72, "2", "1\b \b2\n\r"},
      {"\n12\b3\n", 72, "13", "12\b \b3\n\r"},
      {"abcd\r", 3, "ab", "ab\n\r"},
      {"\x1B\r", 72, "\x1B", "\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fake.console.output.clear();
    fake.console.Type(c.typed);
    char line[72];
    GetLine(line, c.size);
    EXPECT_STREQ(line, c.stored);
    EXPECT_EQ(fake.console.output, c.echoed);
  }
  fake.console.TypeExtended(0x48);  // Up
  fake.console.Type("5\r");
  char line[72];
  GetLine(line, sizeof line);
  EXPECT_STREQ(line, "5");
}

TEST(FilterKey, KeepsExpectedKeysAndBlanksTheRest) {
  struct Case {
    unsigned char key;
    unsigned char after;
    int result;
    const char* logged;  // null: nothing logged
  };
  const Case cases[] = {
      {' ', ' ', 1, nullptr},
      {'A', 'A', 1, nullptr},
      {0x7F, 0x7F, 1, nullptr},
      {0x09, ' ', 1, nullptr},
      {0x00, 0x00, 1, nullptr},
      {0x08, 0x08, 1, nullptr},
      {0x0A, 0x0A, 1, nullptr},
      {0x0D, 0x0D, 1, nullptr},
      {0x1B, 0x1B, 1, nullptr},
      {0x01, ' ', 0, "[INPT] Invalid character! [hex 1]"},
      {0x0C, ' ', 0, "[INPT] Invalid character! [hex c]"},
      {0x1F, ' ', 0, "[INPT] Invalid character! [hex 1f]"},
      {0x80, ' ', 0, "[INPT] Invalid character! [hex 80]"},
      {0xE9, ' ', 0, "[INPT] Invalid character! [hex e9]"},
      {0xFF, ' ', 0, "[INPT] Invalid character! [hex ff]"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    unsigned char key = c.key;
    EXPECT_EQ(FilterKey(key), c.result) << int{c.key};
    EXPECT_EQ(key, c.after) << int{c.key};
    if (c.logged) {
      EXPECT_EQ(LastMessage(fake), c.logged);
    } else {
      EXPECT_FALSE(fake.FileExists("KULVA.ERR")) << int{c.key};
    }
  }
}

TEST_F(RemoteInput, GetLineEchoesErasesAndKeepsWithinTheBuffer) {
  struct Case {
    const char* keys;
    std::size_t size;
    const char* stored;
    const char* echoed;
  };
  const Case cases[] = {
      {"AB\bC\r", 72, "AC", "AB\b \bC\n\r"},
      {"\b\bX\r", 72, "X", "X\n\r"},  // nothing to erase at the start
      {"ABCDE\r", 4, "ABC", "ABC\n\r"},
      {"ABCD\b\bEF\r", 4, "AEF", "ABC\b \b\b \bEF\n\r"},
      {"\x7F\x1B\r", 72, "\x7F\x1B", "\x7F\x1B\n\r"},  // DEL and ESC are stored like letters
  };
  for (const Case& c : cases) {
    fake.serial.queued.clear();
    fake.serial.sent.clear();
    fake.serial.PeerTypes(c.keys);
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    GetLine(buffer, c.size);
    EXPECT_STREQ(buffer, c.stored) << c.keys;
    EXPECT_EQ(fake.serial.sent + fake.serial.queued, c.echoed) << c.keys;
    EXPECT_EQ(buffer[c.size], '#') << c.keys;  // nothing written past the buffer
  }
}

TEST(LocalGetLine, ReadsALineWithinTheBuffer) {
  FakePlatform fake;
  fake.console.Type("hello\r");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  GetLine(buffer, 4);
  EXPECT_STREQ(buffer, "hel");
  EXPECT_EQ(buffer[4], '#');
}

// A socket run whose standard output is no terminal shows no status screen, so nobody reads the
// console: a standard input that is always ready (/dev/null, here a key never taken) must not
// wake the waits.
TEST(RemoteInputOnASocket, AConsoleNobodyReadsIsNotWatched) {
  FakePlatform fake;
  StartRemoteRun(true);
  callerInfo.lineKind = LineKind::kTelnetSocket;
  fake.console.outputIsTerminal = false;
  fake.console.Type("q");
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(LastMessage(fake), "[INPT] Timeout! [10:0/60b0]");
  EXPECT_EQ(fake.clock.sleeps, 1091 * 2);
  EXPECT_EQ(fake.clock.earlyWakes, 0);
  EXPECT_EQ(fake.console.keys.size(), 1u);
}

#if !defined(_WIN32)  // the Linux telnet line over a socket pair
// A caller's client that sends telnet commands without end (IAC NOP) on the real telnet line,
// with the receive queue one short of full or empty: a pause still ends after its ticks, and a
// silent caller still times out at the 1091st poll, 2184 ticks counted.
TEST(RemoteInputOnASocket, AFloodOfTelnetCommandsHoldsNoWaitBack) {
  FakePlatform fake;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  platform::LinuxTelnetLine line;
  platform::Sys().serial = &line;
  StartRemoteRun(false);
  callerInfo.lineKind = LineKind::kTelnetSocket;
  ASSERT_EQ(line.Adopt(1, ends[0], 128, 256), platform::kSerialOk);
  ASSERT_EQ(::send(ends[1], std::string(127, 'k').data(), 127, 0), 127);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::string nops;
    for (int i = 0; i < 2048; ++i) nops += "\xFF\xF1";
    while (!stop && ::send(ends[1], nops.data(), nops.size(), MSG_NOSIGNAL) > 0) {
    }
  });

  WaitTicks(2184);
  EXPECT_EQ(fake.clock.sleeps, 2184);
  int keys = 0;
  std::uint16_t errors = 0;
  EXPECT_EQ(SerialInQueued(1, keys, errors), platform::kSerialOk);
  EXPECT_EQ(keys, 127);

  SerialPurgeIn(1);
  line.PurgeIn(1);
  while (SerialInQueued(1, keys, errors) == platform::kSerialOk && keys > 0) SerialPurgeIn(1);
  fake.clock.sleeps = 0;
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_EQ(fake.clock.sleeps, 1091 * 2);
  EXPECT_EQ(LastMessage(fake), "[INPT] Timeout! [10:0/60b0]");

  stop = true;
  ::shutdown(ends[1], SHUT_RDWR);
  ::shutdown(ends[0], SHUT_RDWR);
  flood.join();
  ::close(ends[0]);
  ::close(ends[1]);
}
#endif

}  // namespace
}  // namespace kx::testing
