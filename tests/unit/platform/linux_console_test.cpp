// The local console: bytes out unchanged or as UTF-8, keys and lines from a pipe, and on a real
// terminal raw mode while the door runs, put back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/linux/services.h"
#include "support/fake_platform.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWaitMs = 5000;  // reached only when something is broken

// Standard input and output of this process replaced by pipes for one test.
class LinuxConsolePipes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    ASSERT_EQ(::pipe(keys_), 0);
    ASSERT_EQ(::pipe(screen_), 0);
    savedIn_ = ::dup(STDIN_FILENO);
    savedOut_ = ::dup(STDOUT_FILENO);
    ::dup2(keys_[0], STDIN_FILENO);
    ::dup2(screen_[1], STDOUT_FILENO);
    ::close(keys_[0]);
    ::close(screen_[1]);
    ::fcntl(screen_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    ::dup2(savedIn_, STDIN_FILENO);
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedIn_);
    ::close(savedOut_);
    EndKeys();
    ::close(screen_[0]);
  }

  void Type(const std::string& text) {
    ASSERT_EQ(::write(keys_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void EndKeys() {
    if (keys_[1] >= 0) ::close(keys_[1]);
    keys_[1] = -1;
  }
  std::string Screen() {
    std::string shown;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(screen_[0], buffer, sizeof buffer)) > 0)
      shown.append(buffer, static_cast<std::size_t>(got));
    return shown;
  }

 private:
  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
  int savedIn_ = -1;
  int savedOut_ = -1;
};

TEST_F(LinuxConsolePipes, WritesTheGameBytesUnchanged) {
  platform::LinuxConsole console(false);
  const std::string text = "\x1B[0;1m\xC9\xCD\xBB 100%\n\r\a";
  console.Write(text.data(), text.size());
  EXPECT_EQ(Screen(), text);
}

TEST_F(LinuxConsolePipes, Utf8ConsoleShowsCodePage437AndPassesEscapes) {
  platform::LinuxConsole console(true);
  const std::string text = "\x1B[1;33m\xC9\xCD\xBB\x1B[2;1H\xDB\r\n";
  console.Write(text.data(), text.size());
  EXPECT_EQ(Screen(), "\x1B[1;33m\u2554\u2550\u2557\x1B[2;1H\u2588\r\n");

  // A screen larger than one conversion buffer still arrives whole and in order.
  std::string blocks(3000, '\xDB');
  blocks += "end";
  console.Write(blocks.data(), blocks.size());
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\u2588";
  EXPECT_EQ(Screen(), expected + "end");
}

TEST_F(LinuxConsolePipes, GatheredOutputLeavesInOrderBeforeTheDoorWaits) {
  platform::LinuxConsole console(false);
  console.Gather("\x1B[2J", 4);
  console.Gather("map", 3);
  EXPECT_EQ(Screen(), "");  // held while the door goes on working
  console.Write("|", 1);
  EXPECT_EQ(Screen(), "\x1B[2Jmap|");  // a write at once comes after it
  console.Gather("Command? ", 9);
  Type("k");
  EXPECT_EQ(console.ReadKey(), 'k');
  EXPECT_EQ(Screen(), "Command? ");  // written before the door waited for the key

  // A few KB gathered leave at once, the rest with the next flush, in order.
  std::string screen;
  for (int i = 0; i < 60; ++i) {
    std::string piece(100, static_cast<char>('a' + i % 26));
    console.Gather(piece.data(), piece.size());
    screen += piece;
  }
  std::string early = Screen();
  EXPECT_GE(early.size(), 4000u);
  EXPECT_LT(early.size(), screen.size());
  console.Flush();
  EXPECT_EQ(early + Screen(), screen);

  platform::LinuxConsole utf8(true);
  utf8.Gather("\xC9\xCD", 2);
  EXPECT_EQ(Screen(), "");
  utf8.Flush();
  EXPECT_EQ(Screen(), "\u2554\u2550");
}

TEST_F(LinuxConsolePipes, ASleepWritesWhatWasGatheredAndWakesForAWaitingKey) {
  FakePlatform fake;  // the rest of the machine: no line to watch
  platform::LinuxConsole console(false);
  platform::Sys().console = &console;
  platform::LinuxClock clock;

  console.Gather("tick", 4);
  std::uint32_t start = clock.BiosTicks();
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.console = true}), platform::Wake::kTick);
  EXPECT_NE(clock.BiosTicks(), start);
  EXPECT_EQ(Screen(), "tick");

  Type("z");
  pollfd in{STDIN_FILENO, POLLIN, 0};
  ASSERT_EQ(::poll(&in, 1, kWaitMs), 1);
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{}), platform::Wake::kTick);  // not watched
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.console = true}),
            platform::Wake::kConsole);
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.console = true}),
            platform::Wake::kConsole);  // a key read ahead is a key waiting too
  EXPECT_EQ(console.ReadKey(), 'z');
  EndKeys();
  EXPECT_EQ(console.ReadKey(), platform::kEndOfInput);
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.console = true}), platform::Wake::kTick);
}

TEST_F(LinuxConsolePipes, EachByteIsAKeyAndTheEndOfInputIsNone) {
  platform::LinuxConsole console(false);
  EXPECT_FALSE(console.KeyWaiting());
  Type("a\x1B");
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(console.ReadKey(), 0x1B);
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.Lost());
  Type("\xE9");
  EndKeys();
  EXPECT_EQ(console.ReadKey(), 0xE9);
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), platform::kEndOfInput);
  EXPECT_TRUE(console.Lost());
}

TEST_F(LinuxConsolePipes, LinesEndAtCrLfLfOrCrAndAreCutToTheBuffer) {
  platform::LinuxConsole console(false);
  Type("one\r\ntwo\nthree\rfour\r\nabcdefgh\nx");
  EndKeys();
  char line[8];
  const char* expected[] = {"one", "two", "three", "four", "abcdefg", "x"};
  for (const char* want : expected) {
    ASSERT_TRUE(console.ReadLine(line, sizeof line));
    EXPECT_STREQ(line, want);
  }
  EXPECT_FALSE(console.ReadLine(line, sizeof line));
  EXPECT_TRUE(console.Lost());
}

TEST_F(LinuxConsolePipes, AKeySeenWaitingStartsTheLine) {
  platform::LinuxConsole console(false);
  Type("y\r\nz");
  ASSERT_TRUE(console.KeyWaiting());
  char line[16];
  ASSERT_TRUE(console.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "y");
  EXPECT_EQ(console.ReadKey(), 'z');  // the LF of the CR LF went with the line
}

// A child on a new terminal that starts the Linux platform (handing the console to the caller
// when asked), says it is ready and waits for a key: 'q' ends it by a return from main, 'e'
// through Exit(3), the end of input through Exit(5) when the terminal was lost and a hang-up
// seen, Exit(4) when only lost, Exit(7) when the door was told to end.
int DoorWaitingForAKey(bool callersConsole) {
  platform::UseSystemPlatform(false);
  platform::Platform& sys = platform::Sys();
  if (callersConsole) sys.process->HandConsoleToCaller();
  sys.console->Write("[ready]\r\n", 9);
  int key = sys.console->ReadKey();
  char shown[32];
  int length = std::snprintf(shown, sizeof shown, "[key %d]\r\n", key);
  sys.console->Write(shown, static_cast<std::size_t>(length));
  if (key == 'e') sys.process->Exit(3);
  if (key == platform::kEndOfInput) {
    if (sys.process->EndRequested()) sys.process->Exit(7);
    sys.process->Exit(!sys.console->Lost() ? 6 : sys.process->HangupSeen() ? 5 : 4);
  }
  std::exit(0);
}

TEST_F(LinuxConsolePipes, TheDoorEchoesAndEditsALineThatNoTerminalEdits) {
  struct Case {
    const char* typed;
    std::size_t size;
    const char* stored;
    const char* echoed;
  };
  const Case cases[] = {
      {"1\x7F"
       "2\r",
       72, "2", "1\b \b2\n\r"},               // DEL erases
      {"ab\bc\n", 72, "ac", "ab\b \bc\n\r"},  // so does backspace; LF ends a line too
      {"\b\x7Fx\r\n", 72, "x", "x\n\r"},      // nothing to erase; CR LF is one line end
      {"abcde\r", 4, "abc", "abc\n\r"},       // nothing kept or shown past the buffer
      {"\x1B\r", 72, "\x1B", "\n\r"},         // ESC is kept for the game, not shown
  };
  platform::LinuxConsole console(false);
  for (const Case& c : cases) {
    Type(c.typed);
    char line[72];
    ASSERT_TRUE(console.ReadLine(line, c.size)) << c.typed;
    EXPECT_STREQ(line, c.stored) << c.typed;
    EXPECT_EQ(Screen(), c.echoed) << c.typed;
  }
  Type("z");
  EXPECT_EQ(console.ReadKey(), 'z');  // the LF of the last CR LF went with its line
}

bool Raw(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO)) && !(t.c_iflag & ICRNL);
}

// The settings a new terminal starts with, as the door finds its own before it changes them (the
// door's terminal itself may already be raw by the time the test can look at it).
termios NewTerminalSettings() {
  int master = -1;
  int slave = -1;
  termios settings{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) ::tcgetattr(slave, &settings);
  if (master >= 0) ::close(master);
  if (slave >= 0) ::close(slave);
  return settings;
}

TEST(LinuxTerminal, RawWhileTheDoorRunsAndBackOnEveryWayOut) {
  struct Case {
    const char* way;
    const char* typed;  // or nullptr
    int signal;         // sent when nothing is typed
    int status;
    bool callersConsole = false;  // Ctrl-C and Ctrl-\ are the caller's keys, not a break
    const char* shown = nullptr;  // what the door then says
    Handover handover = Handover::kControllingTerminal;
  };
  const Case cases[] = {
      {"return from main", "q", 0, 0},
      {"Exit", "e", 0, 3},
      {"Ctrl-C", "\x03", 0, 0},
      {"Ctrl-\\", "\x1C", 0, 0},
      {"SIGTERM", nullptr, SIGTERM, 7},
      {"SIGHUP", nullptr, SIGHUP, 5},
      {"caller's Ctrl-C", "\x03", 0, 0, true, "[key 3]"},
      {"caller's Ctrl-\\", "\x1C", 0, 0, true, "[key 28]"},
      {"host's SIGINT at a caller's console", nullptr, SIGINT, 7, true},
      {"host's SIGQUIT at a caller's console", nullptr, SIGQUIT, 7, true},
      {"a terminal that is not the controlling one", "q", 0, 0, true, "[key 113]",
       Handover::kTerminal},
      {"SIGTERM, a terminal that is not the controlling one", nullptr, SIGTERM, 7, false, nullptr,
       Handover::kTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    PtySession door;
    ASSERT_TRUE(
        door.StartFunction([&] { return DoorWaitingForAKey(c.callersConsole); }, c.handover));
    const termios before = NewTerminalSettings();
    ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
    termios during;
    ASSERT_EQ(::tcgetattr(door.Master(), &during), 0);
    EXPECT_TRUE(Raw(during));
    EXPECT_EQ((during.c_lflag & ISIG) != 0, !c.callersConsole);
    EXPECT_EQ(during.c_cc[VINTR], before.c_cc[VINTR]);
    if (c.typed) {
      ASSERT_TRUE(door.Send(c.typed));
    } else {
      ::kill(door.Pid(), c.signal);
    }
    EXPECT_EQ(door.WaitExit(kWaitMs), c.status);
    if (c.shown) {
      EXPECT_NE(door.Output().find(c.shown), std::string::npos) << door.Output();
    }
    termios after;
    ASSERT_EQ(::tcgetattr(door.Master(), &after), 0);
    EXPECT_FALSE(Raw(after));
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

TEST(LinuxTerminal, AKeyArrivesAloneWithoutEcho) {
  // Also on a terminal a host made for the door without making it the door's controlling one.
  for (Handover handover : {Handover::kControllingTerminal, Handover::kTerminal}) {
    PtySession door;
    ASSERT_TRUE(door.StartFunction([] { return DoorWaitingForAKey(false); }, handover));
    ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
    ASSERT_TRUE(door.Send("x"));  // no Enter
    ASSERT_TRUE(door.ReadUntil("[key 120]", kWaitMs));
    EXPECT_EQ(door.WaitExit(kWaitMs), 0);
    EXPECT_EQ(door.Output().find('x'), std::string::npos);  // never echoed
  }
}

TEST(LinuxTerminal, ALostTerminalEndsTheInput) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] { return DoorWaitingForAKey(false); }));
  ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
  door.CloseTerminal();
  // The door saw the end of input, wrote to the gone terminal without harm and ended itself.
  int status = door.WaitExit(kWaitMs);
  EXPECT_TRUE(status == 4 || status == 5) << status;
}

TEST(LinuxTerminal, KeysTypedBeforeRawModeAreKept) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    // Wait until the typed line is there, then switch to raw mode and read it key by key.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, kWaitMs) != 1) return 10;
    platform::UseSystemPlatform(false);
    int a = platform::Sys().console->ReadKey();
    int b = platform::Sys().console->ReadKey();
    return a == 'a' && b == 'b' ? 0 : 11;
  }));
  ASSERT_TRUE(door.Send("ab\n"));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
}

TEST(LinuxTerminal, ALineIsEditedAndEchoedByTheDoorAndKeysStayRaw) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Platform& sys = platform::Sys();
    sys.console->Write("[ready]", 7);
    char line[72];
    if (!sys.console->ReadLine(line, sizeof line)) return 10;
    std::string shown = std::string("[line ") + line + "]";
    sys.console->Write(shown.data(), shown.size());
    termios t;
    ::tcgetattr(STDIN_FILENO, &t);
    if (t.c_lflag & ICANON) return 11;
    return sys.console->ReadKey() == 'x' ? 0 : 12;
  }));
  ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
  ASSERT_TRUE(
      door.Send("abX\x7F"
                "cY\bd\r"));  // DEL erases the X, Ctrl-H the Y
  ASSERT_TRUE(door.ReadUntil("[line abcd]", kWaitMs));
  ASSERT_TRUE(door.Send("x"));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  // Echoed once, by the door alone (the terminal turns the line end's LF into CR LF).
  EXPECT_NE(door.Output().find("[ready]abX\b \bcY\b \bd\r\n\r[line abcd]"), std::string::npos)
      << door.Output();
}

TEST(LinuxTerminal, CursorAndFunctionKeysAreExtendedKeysNeverEsc) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Platform& sys = platform::Sys();
    sys.console->Write("[ready]", 7);
    for (;;) {
      int key = sys.console->ReadKey();
      char shown[16];
      // "^" marks a 0 that leads an extended key: its scan code follows.
      int length =
          std::snprintf(shown, sizeof shown, "<%d>%s", key, sys.console->ScanCodeNext() ? "^" : "");
      sys.console->Write(shown, static_cast<std::size_t>(length));
      if (key == 'q' || key == platform::kEndOfInput) return 0;
    }
  }));
  ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
  struct Case {
    std::string typed;
    const char* keys;
  };
  const Case cases[] = {
      {"\x1B[A", "<0>^<72>"},         // up arrow
      {"\x1BOD", "<0>^<75>"},         // left arrow, application mode
      {"\x1B[6~", "<0>^<81>"},        // page down
      {"\x1BOP", "<0>^<59>"},         // F1
      {"\x1B[21~", "<0>^<68>"},       // F10
      {std::string("\0", 1), "<0>"},  // Ctrl-@ is a 0 of its own
      {"\x1B", "<27>"},               // the ESC key alone
      {"\x1Bx", "<27><120>"},         // ESC, then a letter typed at once
      {"\x1B[1;5A"
       "z",
       "<122>"},  // ctrl-up has no PC key: dropped
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(door.Send(c.typed));
    EXPECT_TRUE(door.ReadUntil(c.keys, kWaitMs)) << c.keys;
  }
  ASSERT_TRUE(door.Send("q"));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_NE(door.Output().find("<0>^<68><0><27><27><120><122><113>"), std::string::npos)
      << door.Output();
}

// Has the host's SIGTERM sent to this process 10 ms from now; false when no timer can be had.
bool EndRequestIn10ms() {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGTERM;
  timer_t timer;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return false;
  itimerspec in10ms{};
  in10ms.it_value.tv_nsec = 10000000;
  return timer_settime(timer, 0, &in10ms, nullptr) == 0;
}

TEST(LinuxTerminal, AnEndRequestEndsASleepAtOnceAndTheSleepsAfterItStillSleep) {
  // The host's SIGTERM comes 10 ms into a tick's sleep: that sleep ends at once, and those of
  // the run's ending, with the request's flag still up, sleep their ticks without spinning.
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Clock& clock = *platform::Sys().clock;
    clock.SleepOneTick();
    const std::uint32_t tick = clock.BiosTicks();
    if (!EndRequestIn10ms()) return 10;
    if (clock.SleepUntilTickOr(platform::SleepWatch{}) != platform::Wake::kSignal) return 11;
    if (clock.BiosTicks() != tick) return 12;
    for (int i = 0; i < 3; ++i)
      if (clock.SleepUntilTickOr(platform::SleepWatch{}) != platform::Wake::kTick) return 13;
    return clock.BiosTicks() - tick >= 3 ? 0 : 14;
  }));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
}

TEST(LinuxTerminal, ASignalThatCameJustBeforeALongSleepEndsIt) {
  // A signal that comes after the game's last look at the flags and before its sleep (a wait
  // for the caller's key, two minutes long) ends that sleep at once; the sleep after it sleeps.
  // The sysop's hang-up of his console, which leaves a caller's run going, does not keep the
  // host's end request that follows from ending a sleep, and a second request of the same kind
  // is no news.
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Clock& clock = *platform::Sys().clock;
    const platform::SleepWatch longSleep{.ticks = 2182};
    clock.SleepOneTick();
    const std::uint32_t tick = clock.BiosTicks();
    ::raise(SIGHUP);
    if (clock.SleepUntilTickOr(longSleep) != platform::Wake::kSignal) return 11;
    if (clock.BiosTicks() != tick) return 12;
    if (clock.SleepUntilTickOr(platform::SleepWatch{}) != platform::Wake::kTick) return 13;
    if (!EndRequestIn10ms()) return 10;
    if (clock.SleepUntilTickOr(longSleep) != platform::Wake::kSignal) return 14;
    if (clock.BiosTicks() - tick > 9) return 15;
    ::raise(SIGTERM);
    if (clock.SleepUntilTickOr(platform::SleepWatch{.ticks = 2}) != platform::Wake::kTick)
      return 16;
    return clock.BiosTicks() - tick >= 3 ? 0 : 17;
  }));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
}

TEST(LinuxTerminal, WhatTheConsoleGatheredLeavesAtTheEndBeforeALineOnStandardError) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Sys().console->Gather("[gathered]", 10);
    platform::Sys().standardError->WriteLine("[error]");
    platform::Sys().console->Gather("[last]", 6);
    platform::Sys().process->Exit(3);
    return 0;
  }));
  EXPECT_EQ(door.WaitExit(kWaitMs), 3);
  EXPECT_NE(door.Output().find("[gathered][error]\r\n[last]"), std::string::npos) << door.Output();
}

TEST(LinuxTerminal, AKeyWithoutAPcKeyIsNotReportedWaiting) {
  // The sysop-key check asks whether a key waits and then reads it: it must never be left
  // waiting for a key that is not there.
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    platform::UseSystemPlatform(false);
    platform::Console& console = *platform::Sys().console;
    console.Write("[ready]", 7);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, kWaitMs) != 1) return 10;
    if (console.KeyWaiting()) return 11;
    console.Write("[none]", 6);
    if (::poll(&in, 1, kWaitMs) != 1) return 12;
    return console.KeyWaiting() && console.ReadKey() == 'x' ? 0 : 13;
  }));
  ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
  ASSERT_TRUE(door.Send("\x1B[1;5A"));
  ASSERT_TRUE(door.ReadUntil("[none]", kWaitMs));
  ASSERT_TRUE(door.Send("x"));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
}

TEST(LinuxTerminal, AWriteToAClosedPipeIsDroppedNotFatal) {
  PtySession door;
  ASSERT_TRUE(door.StartFunction([] {
    int ends[2];
    if (::pipe(ends) != 0) return 10;
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    platform::LinuxProcess process;
    process.InstallBreakHandler();
    platform::LinuxConsole console(false);
    console.Write("gone", 4);
    return 0;
  }));
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);  // not 128 + SIGPIPE
}

}  // namespace
}  // namespace kx::testing
