// The two ends of a run: the release of a remote caller's line and the save that never writes a
// game that was not loaded.
#include "session/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

class RunEnd : public ::testing::Test {
 protected:
  void OpenRemoteLine() {
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    ASSERT_EQ(SerialOpen(1, 128, 256, 0, 0), 0);
    fake.serial.calls.clear();
  }
  FakePlatform fake;
};

TEST_F(RunEnd, SessionEndDrainsThenReleasesTheLineWithDtrAndRtsUp) {
  OpenRemoteLine();
  fake.serial.queued = std::string(40, 'x');
  fake.serial.drainPerTick = 10;  // the line needs 4 ticks to send what waits
  EXPECT_EQ(ExitStatusOf([] { SessionEnd(); }), 0);
  EXPECT_EQ(fake.serial.sent, std::string(40, 'x'));
  EXPECT_EQ(fake.serial.calls, (std::vector<std::string>{"option 15 3", "purgeout", "close"}));
  EXPECT_EQ(fake.clock.totalTicks, 6);
}

TEST_F(RunEnd, SessionEndWaitsForWhatTheDriverStillHolds) {
  OpenRemoteLine();
  fake.serial.kernelQueued = 70;
  fake.serial.drainPerTick = 10;  // 7 ticks: the drain looks again after two waits
  EXPECT_EQ(ExitStatusOf([] { SessionEnd(); }), 0);
  EXPECT_EQ(fake.serial.kernelQueued, 0);
  EXPECT_EQ(fake.clock.totalTicks, 12);
}

TEST_F(RunEnd, SessionEndGivesUpOnAStuckLineAfterFiveWaits) {
  OpenRemoteLine();
  fake.serial.queued = "never leaves";
  fake.serial.drainPerTick = 0;
  EXPECT_EQ(ExitStatusOf([] { SessionEnd(); }), 0);
  EXPECT_EQ(fake.clock.totalTicks, 5 * 6);
  EXPECT_EQ(fake.serial.sent, "");
  EXPECT_EQ(fake.serial.calls, (std::vector<std::string>{"option 15 3", "purgeout", "close"}));
}

TEST_F(RunEnd, LocalSessionEndTouchesNoPort) {
  EXPECT_EQ(ExitStatusOf([] { SessionEnd(); }), 0);
  EXPECT_TRUE(fake.serial.calls.empty());
}

TEST_F(RunEnd, SaveBeforeTheGameIsLoadedWritesNothing) {
  fake.WriteFile("KULVA.DAT", "the stored game");
  EXPECT_EQ(ExitStatusOf([] { SaveAndExit(); }), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), "the stored game");
}

TEST_F(RunEnd, SaveAfterTheGameIsLoadedWritesIt) {
  runState.gameLoaded = true;
  EXPECT_EQ(ExitStatusOf([] { SaveAndExit(); }), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT").size(), 4100u);
}

TEST_F(RunEnd, PortThatCannotBeOpenedEndsTheRunWithItsLogLine) {
  std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "COM2");
  callerInfo.lineKind = LineKind::kSerialDevice;
  callerInfo.portNumber = 2;  // the fake machine has only COM1
  EXPECT_EQ(ExitStatusOf([] { OpenPort(); }), 0);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\nCOM2 comm port failure [2:0/0]\r\n"),
            std::string::npos);
  // The fake library gives no reason of its own; its status stands in.
  EXPECT_EQ(fake.standardError.text, "kultivax: cannot open the caller's port COM2 (status 2)\n");
}

TEST_F(RunEnd, OpenPortSetsTheLineUpForTheCaller) {
  callerInfo.lineKind = LineKind::kSerialDevice;
  callerInfo.portNumber = 1;
  callerInfo.baudRate = 9600;
  fake.serial.PeerTypes("line noise from before");
  OpenPort();
  const platform::SerialLineParams& line = fake.serial.lastParams;
  EXPECT_EQ(line.baud, 9600);
  EXPECT_EQ(line.parity, 0);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.stopBits, 1);
  EXPECT_EQ(line.ctsFlow, 1);
  EXPECT_EQ(line.obeyXonXoff + line.sendXonXoff + line.stripBit7 + line.setBit7, 0);
  EXPECT_EQ(line.breakMs, 250);
  EXPECT_TRUE(fake.serial.received.empty());
}

// The caller's speed is set when the line takes it (38400 to 115200 on a modern system); a speed
// it cannot be set to is set as the nearest listed one (the slower of two as near), while the
// caller's speed stays as the drop file gave it for the log and the screen.
TEST(OpenPort, SetsTheCallersSpeedOrTheNearestListedOne) {
  struct Row {
    std::int32_t baud;
    std::int32_t line;
  };
  for (Row row :
       {Row{38400, 38400}, Row{57600, 57600}, Row{115200, 115200}, Row{14400, 9600},
        Row{7200, 4800}, Row{2400, 2400}, Row{19200, 19200}, Row{100, 110}, Row{1000000, 19200}}) {
    SCOPED_TRACE(row.baud);
    FakePlatform fake;
    callerInfo.lineKind = LineKind::kSerialDevice;
    callerInfo.portNumber = 1;
    callerInfo.baudRate = row.baud;
    OpenPort();
    EXPECT_EQ(fake.serial.lastParams.baud, row.line);
    EXPECT_EQ(callerInfo.baudRate, row.baud);
  }
}

// A line the BBS opened and handed over is taken over by its descriptor and never opened as a
// COMn device: a serial line by the serial library, a telnet socket by the telnet backend, which
// then serves the rest of the run in the serial library's place, set up as a serial line is.
TEST(OpenPort, HandedOverLineIsTakenOverByItsDescriptor) {
  struct Row {
    LineKind kind;
    bool telnet;  // the telnet backend serves it
  };
  for (Row row : {Row{LineKind::kSerialDevice, false}, Row{LineKind::kTelnetSocket, true}}) {
    SCOPED_TRACE(row.telnet ? "telnet socket" : "serial line");
    FakePlatform fake;
    std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "NOD1");
    callerInfo.remote = true;
    callerInfo.lineKind = row.kind;
    callerInfo.lineHandle = 5;
    callerInfo.portNumber = kHandedLinePort;
    callerInfo.baudRate = 115200;
    FakeSerial& serving = row.telnet ? fake.telnet : fake.serial;
    FakeSerial& idle = row.telnet ? fake.serial : fake.telnet;
    serving.PeerTypes("typed before the door began");
    OpenPort();
    // The host's serial line keeps the speed and flow control the host set: no SetLine.
    std::vector<std::string> calls{"adopt 5", "purgein"};
    if (row.telnet) calls.insert(calls.begin() + 1, "setline");
    EXPECT_EQ(serving.calls, calls);
    EXPECT_TRUE(idle.calls.empty());
    EXPECT_EQ(platform::Sys().serial, &serving);
    EXPECT_TRUE(serving.received.empty());
  }
}

// A handed-over line that cannot be taken over ends the run as a port that cannot be opened.
TEST(OpenPort, HandedOverLineThatCannotBeTakenOverEndsTheRunWithItsLogLine) {
  for (LineKind kind : {LineKind::kTelnetSocket, LineKind::kSerialDevice}) {
    FakePlatform fake;
    fake.serial.openStatus = platform::kSerialNoSuchPort;
    fake.telnet.openStatus = platform::kSerialNoSuchPort;
    std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "NOD1");
    callerInfo.remote = true;
    callerInfo.lineKind = kind;
    callerInfo.lineHandle = 5;
    callerInfo.portNumber = kHandedLinePort;
    EXPECT_EQ(ExitStatusOf([] { OpenPort(); }), 0);
    EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\nNOD1 comm port failure [2:0/0]\r\n"),
              std::string::npos);
    std::vector<std::string> calls = fake.serial.calls;
    calls.insert(calls.end(), fake.telnet.calls.begin(), fake.telnet.calls.end());
    EXPECT_EQ(calls, std::vector<std::string>{"adopt 5"});  // no COMn is opened in its place
  }
}

}  // namespace
}  // namespace kx::testing
