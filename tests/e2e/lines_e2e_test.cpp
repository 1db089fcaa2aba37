// The caller's line as a host hands it over, with the real program: a serial line the host opened
// and set up itself, given back as found however the run ends, and "/STDIO", which keeps a caller
// whom the host relays through standard input and output off the COM1 its drop file names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive

// A DOOR32.SYS for a caller on the serial line the host opened as `descriptor`, at 115200.
std::string Door32Text(int descriptor) {
  return JoinLines({"1", std::to_string(descriptor), "115200", "E2E Test BBS", "1", "Real Name",
                    "Line Alias", "10", "40", "1", "3"},
                   "\n");
}

// A 52-line DOOR.SYS naming COM1: at 38400, as hosts that relay every caller through standard
// input and output write it.
std::string DoorSysOnCom1() {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "1";
  lines[9] = "Stdio Sam";
  lines[35] = "Stdio Sam";
  lines[18] = "40";
  lines[19] = "GR";
  lines[20] = "24";
  return JoinLines(lines, "\n");
}

// The host set its line up at 115200 without hardware flow control or HUPCL. During the run the
// door keeps that speed and flow control; the host's SIGINT then ends the run. With the sysop's
// status screen on a terminal it is his break (at once, nothing saved); with the screen on no
// terminal (here a socket) it can only be the host's, and the run is saved as a lost carrier.
// Either way the line is given back exactly as found, blocking again.
TEST(HandedSerialLine, KeepsTheHostsSettingsAndIsGivenBackAfterAnInterrupt) {
  struct Case {
    const char* name;
    Handover console;
    bool saved;
  };
  const Case cases[] = {{"the sysop's break", Handover::kControllingTerminal, false},
                        {"the host's interrupt", Handover::kSocket, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempGameDirectory game;
    PtyLine line;
    ASSERT_TRUE(line.Open(game.Path(), 9));  // its COM9 link is never used
    int handed = ::dup(line.Slave());        // inherited by the door, as the host's descriptor
    ASSERT_GE(handed, 0);
    termios host{};
    ASSERT_EQ(::tcgetattr(handed, &host), 0);
    host.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    cfsetispeed(&host, B115200);
    cfsetospeed(&host, B115200);
    ASSERT_EQ(::tcsetattr(handed, TCSANOW, &host), 0);
    ASSERT_EQ(::tcgetattr(handed, &host), 0);
    const int flags = ::fcntl(handed, F_GETFL);

    game.Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    game.Write("DOOR32.SYS", Door32Text(handed));
    PtySession door;
    ASSERT_TRUE(door.Start(KX_BINARY, {"/DROP:DOOR32.SYS"}, game.Path(), c.console));
    ASSERT_TRUE(line.ReadUntil("key to continue...", kWait)) << line.Output();
    ASSERT_TRUE(line.Send(" "));
    ASSERT_TRUE(line.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << line.Output();
    termios during{};
    ASSERT_EQ(::tcgetattr(handed, &during), 0);
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
    EXPECT_EQ(during.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_NE(::fcntl(handed, F_GETFL) & O_NONBLOCK, 0);  // the door's, while it serves

    ::kill(door.Pid(), SIGINT);
    EXPECT_EQ(door.WaitExit(kWait), 0);
    termios after{};
    ASSERT_EQ(::tcgetattr(handed, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(after.c_cflag, host.c_cflag);
    EXPECT_EQ(after.c_iflag, host.c_iflag);
    EXPECT_EQ(after.c_lflag, host.c_lflag);
    EXPECT_EQ(after.c_oflag, host.c_oflag);
    EXPECT_EQ(::fcntl(handed, F_GETFL), flags);

    std::string log = game.Read("KULVA.ERR");
    bool dropped = log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n") != std::string::npos;
    EXPECT_EQ(dropped, c.saved) << log;
    EXPECT_NE(log.find("Line Alias [NOD3 115200 "), std::string::npos) << log;
    ::close(handed);
  }
}

// "/STDIO": the drop file says COM1 and a COM1 exists, yet the caller plays on the door's
// standard input and output, sees no status screen, and the host's SIGINT ends his run saved.
// Nothing is sent to COM1; the log names his node.
TEST(StdioSwitch, CallerOnStandardStreamsWhateverThePortAndTheHostsInterruptSaves) {
  for (Handover handover : {Handover::kControllingTerminal, Handover::kSocket}) {
    SCOPED_TRACE(handover == Handover::kSocket ? "socket" : "terminal");
    TempGameDirectory game;
    PtyLine com1;
    ASSERT_TRUE(com1.Open(game.Path(), 1));
    game.Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    game.Write("DOOR.SYS", DoorSysOnCom1());
    PtySession door;
    ASSERT_TRUE(door.Start(KX_BINARY, {"/DROP:DOOR.SYS", "/stdio"}, game.Path(), handover));
    ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(" "));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();
    // The caller's Ctrl-C is one of his keys; the deposit at row 2, column 10 is saved.
    ASSERT_TRUE(
        door.Send("\x03"
                  "d"));
    ASSERT_TRUE(door.ReadUntil("Enter ROW? (0..14) ", kWait)) << door.Output();
    ASSERT_TRUE(
        door.Send("1\x7F"
                  "2\r"));
    ASSERT_TRUE(door.ReadUntil("1\b \b2", kWait)) << door.Output();
    ASSERT_TRUE(door.ReadUntil("Enter COLUMN? (0..40) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("10\r"));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();

    ::kill(door.Pid(), SIGINT);
    EXPECT_EQ(door.WaitExit(kWait), 0);
    EXPECT_EQ(door.Output().find("Press [ESCAPE] to terminate user."), std::string::npos);
    com1.Drain();
    EXPECT_EQ(com1.Output(), "");

    std::string log = game.Read("KULVA.ERR");
    EXPECT_NE(log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Stdio Sam [NOD1 38400 "), std::string::npos) << log;  // DOOR.SYS's node
    std::string saved = game.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 10), std::string("Stdio Sam\0", 10));
    const std::size_t owner = 20 + (2 * 41 + 10) * 4 + 2;
    EXPECT_EQ(saved[owner] | saved[owner + 1], 0);  // slot 0, the caller's
  }
}

}  // namespace
}  // namespace kx::testing
