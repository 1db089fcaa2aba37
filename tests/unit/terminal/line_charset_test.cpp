// The caller's character set: the question to his terminal against terminals that answer as
// UTF-8, as code page 437, in pieces, once or never (a second of the fake clock), what the door
// then sends him, and the room rule of OUTPT counted in the bytes a UTF-8 line really carries.
#include "terminal/line_charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/output.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

constexpr const char* kProbe = "\x1b[6n\xC3\xA9\x1b[6n";

// A remote ANSI caller on COM1, his port open.
void StartRemoteRun(FakePlatform& fake) {
  callerInfo.remote = true;
  callerInfo.ansi = true;
  callerInfo.portNumber = 1;
  callerInfo.lineKind = LineKind::kSerialDevice;
  std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "COM1");
  runState.secondsAllowed = 900;
  runState.runStart = fake.clock.CalendarSeconds();
  runState.gameLoaded = true;
  ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
}

// The terminal answers the probe, once it has reached the line, with one piece in each tick.
void AnswerWith(FakePlatform& fake, std::vector<std::string> pieces) {
  fake.clock.duringTick.push_back([&fake, pieces](std::int64_t) mutable {
    if ((fake.serial.sent + fake.serial.queued).find(kProbe) == std::string::npos) return;
    if (pieces.empty()) return;
    fake.serial.PeerTypes(pieces.front());
    pieces.erase(pieces.begin());
  });
}

// Everything the line carried, with the probe and what came before it left out.
std::string AfterTheProbe(const FakePlatform& fake) {
  std::string line = fake.serial.sent + fake.serial.queued;
  std::size_t at = line.find(kProbe);
  return at == std::string::npos ? line : line.substr(at + std::string(kProbe).size());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(LineCharset, TerminalIsAskedAndItsAnswerChosen) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    bool utf8;
    std::string erase;   // what follows the probe
    std::int64_t ticks;  // an answer ends the wait in the middle of its tick
  };
  const Case cases[] = {
      {"utf-8", {"\x1b[3;7R\x1b[3;8R"}, true, "\x1b[3;7H \x1b[3;7H", 0},
      {"code page 437", {"\x1b[3;7R\x1b[3;9R"}, false, "\x1b[3;7H  \x1b[3;7H", 0},
      {"utf-8 in pieces among keys",
       {"x\x1b[12", ";40R", "\x1b[12;41", "R"},
       true,
       "\x1b[12;40H \x1b[12;40H",
       3},
      {"one answer only", {"\x1b[3;7R"}, false, "\b\b  \b\b", 18},
      {"never", {}, false, "\b\b  \b\b", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    StartRemoteRun(fake);
    AnswerWith(fake, c.answers);
    ChooseLineCharset(LineCharset::kAsk);
    EXPECT_EQ(platform::Sys().serial != &fake.serial, c.utf8);
    EXPECT_EQ(AfterTheProbe(fake), c.erase);
    EXPECT_EQ(fake.clock.totalTicks, c.ticks);
    EXPECT_TRUE(Contains(fake.console.output,
                         c.utf8 ? "\x1B[10;37H\x1B[1;35mUTF-8" : "\x1B[10;37H\x1B[1;35mCP437"));
    // The title's block, as the chosen terminal shows it.
    OUTPT("\xDB");
    EXPECT_EQ(AfterTheProbe(fake), c.erase + (c.utf8 ? "\xE2\x96\x88" : "\xDB"));
  }
}

TEST(LineCharset, OnlyAnAnsiCallerIsAskedAndOnlyWhenTheHostAsks) {
  struct Case {
    const char* name;
    LineCharset said;
    bool ansi;
    bool utf8;
    const char* shown;  // on the status screen, or null
  };
  const Case cases[] = {
      {"no switch", LineCharset::kCp437, true, false, nullptr},
      {"the host says utf-8", LineCharset::kUtf8, false, true, "UTF-8"},
      {"asked without ansi", LineCharset::kAsk, false, false, "CP437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    StartRemoteRun(fake);
    callerInfo.ansi = c.ansi;
    AnswerWith(fake, {"\x1b[1;1R\x1b[1;2R"});
    ChooseLineCharset(c.said);
    EXPECT_EQ(fake.serial.sent + fake.serial.queued, "");  // nothing asked, nothing erased
    EXPECT_EQ(fake.clock.totalTicks, 0);
    EXPECT_EQ(platform::Sys().serial != &fake.serial, c.utf8);
    EXPECT_EQ(Contains(fake.console.output, "\x1B[10;37H"), c.shown != nullptr);
    if (c.shown) {
      EXPECT_TRUE(Contains(fake.console.output, c.shown));
    }
  }
}

class Utf8Output : public ::testing::Test {
 protected:
  void SetUp() override {
    StartRemoteRun(fake);
    ChooseLineCharset(LineCharset::kUtf8);
  }
  FakePlatform fake;
};

TEST_F(Utf8Output, TextWaitsForRoomForItsBytesOnTheLineAndEightMore) {
  // 20 frame pieces are 60 bytes on the line: with 200 waiting and one leaving every 5 ticks,
  // the room for 60 + 8 is there once 188 wait, on tick 60, and the look on tick 60 finds it.
  fake.serial.drainPerTick = 0;
  fake.serial.queued = std::string(200, 'o');
  fake.clock.onTick.push_back([this](std::int64_t tick) {
    if (tick % 5 == 0) fake.serial.queued.erase(0, 1);
  });
  OUTPT(std::string(20, '\xCD').c_str());
  EXPECT_EQ(fake.clock.sleeps, 60);
  std::string frame;
  for (int i = 0; i < 20; ++i) frame += "\xE2\x95\x90";
  EXPECT_EQ(fake.serial.queued, std::string(188, 'o') + frame);
}

TEST_F(Utf8Output, TextLongerThanTheQueueOnTheLineArrivesWholeWithin255Bytes) {
  // 166 bytes of frame (498 on the line) on a line that sends 7 bytes a tick: the text goes
  // in piece by piece, whole characters only, never more than 255 bytes waiting.
  fake.serial.drainPerTick = 7;
  int mostWaiting = 0;
  fake.clock.onTick.push_back([&](std::int64_t) {
    int waiting = 0;
    if (SerialOutQueued(1, waiting) == 0 && waiting > mostWaiting) mostWaiting = waiting;
  });
  std::string text = "\x1B[0m" + std::string(160, '\xCD') + "\xDB\n\r";
  OUTPT(text.c_str());
  OUTclr();
  fake.serial.Drain(1000);
  std::string expected = "\x1B[0m";
  for (int i = 0; i < 160; ++i) expected += "\xE2\x95\x90";
  expected += "\xE2\x96\x88\n\r";
  EXPECT_EQ(fake.serial.sent, expected);
  EXPECT_LE(mostWaiting, 255);
  // The queue was kept full while the rest waited (the count is taken after each tick's 7).
  EXPECT_GE(mostWaiting, 255 - 8 - 2 - 7);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

}  // namespace
}  // namespace kx::testing
