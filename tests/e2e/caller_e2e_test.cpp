// Whole runs of the real program over pseudo-terminals: a remote caller on a line linked as
// COM1 with the sysop's console beside it, and the sysop at a terminal of his own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive

// Processor seconds of the children that have ended and been waited for.
double ChildrenProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Door : public ::testing::Test {
 protected:
  void SetUp() override { Write("ORVANDE.BYE", "\x1b[1;32mSee you tomorrow!\x1b[0m\r\n\x1a"); }

  void Write(const std::string& name, const std::string& bytes) { game.Write(name, bytes); }
  std::string Read(const std::string& name) { return game.Read(name); }
  std::int16_t Word(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
  }

  // Starts a remote caller's run: the door's console on one terminal, his line on another.
  void StartRemoteCaller() {
    Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
    ASSERT_TRUE(line.Open(dir, 1));
    ASSERT_TRUE(console.Start(KX_BINARY, {}, dir));
  }
  // The caller passes the title and reaches the menu.
  void ReachTheMenu() {
    ASSERT_TRUE(line.ReadUntil("key to continue...", kWait)) << line.Output();
    ASSERT_TRUE(line.Send(" "));
    ASSERT_TRUE(line.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << line.Output();
  }
  // A caller at the console passes the title, quits at once and passes the exit screen.
  void PlayAQuickDayAtTheConsole() {
    for (auto [prompt, reply] : {std::pair{"key to continue...", " "},
                                 {"Enter option? (CDFHMQRSVW!?) ", "Q"},
                                 {"Return to BBS? (Yes,[No]) ", "y"},
                                 {"key to continue...", " "}}) {
      ASSERT_TRUE(console.ReadUntil(prompt, kWait)) << console.Output();
      ASSERT_TRUE(console.Send(reply));
    }
  }
  void Answer(const std::string& prompt, const std::string& reply) {
    ASSERT_TRUE(line.ReadUntil(prompt, kWait)) << line.Output();
    ASSERT_TRUE(line.Send(reply));
  }

  TempGameDirectory game;
  const std::string& dir = game.Path();
  PtyLine line;
  PtySession console;
};

TEST_F(Door, RemoteCallerPlaysHisDayAndTheLineStaysUp) {
  StartRemoteCaller();
  ReachTheMenu();
  ASSERT_TRUE(line.Send("d"));
  Answer("Enter ROW? (0..14) ", "5\r");
  Answer("Enter COLUMN? (0..40) ", "10\r");
  Answer("Enter option? (CDFHMQRSVW!?) ", "Q");
  Answer("Return to BBS? (Yes,[No]) ", "y");
  ASSERT_TRUE(line.ReadUntil("See you tomorrow!", kWait)) << line.Output();
  Answer("key to continue...", " ");
  ASSERT_TRUE(line.ReadUntil("E2E Test BBS", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_TRUE(line.LinesLeftUp());

  // The deposit at row 5, column 10 was drawn on his screen in his letter.
  EXPECT_NE(line.Output().find("\x1b[9;15HA"), std::string::npos);
  std::string game = Read("KULVA.DAT");
  ASSERT_EQ(game.size(), 4100u);
  EXPECT_EQ(Word(game, 8), 1);
  EXPECT_EQ(Word(game, 20 + (5 * 41 + 10) * 4 + 2), 0);  // the square is slot 0's
  EXPECT_EQ(game.substr(2480, 12), std::string("Remote Rita\0", 12));
  EXPECT_EQ(Word(game, 2480 + 44), 1);   // onboard
  EXPECT_EQ(Word(game, 2480 + 46), 14);  // reserve
  EXPECT_NE(Read("KULVARPT.BBS").find("[A]   Remote Rita"), std::string::npos);
  std::string log = Read("KULVA.ERR");
  EXPECT_NE(log.find("\r\nRemote Rita [COM1 9600 "), std::string::npos);
  // The sysop watched it on the status screen.
  EXPECT_NE(console.Output().find("Remote Rita"), std::string::npos);
  EXPECT_NE(console.Output().find("Press [ESCAPE] to terminate user."), std::string::npos);
}

TEST_F(Door, ThinkingCallerCostsNoProcessorWhenTheMonotonicClockStartsFarFromZero) {
  // A container in its own time namespace whose monotonic clock reads 4e9 seconds (127 years):
  // its nanoseconds times 182 pass 64 bits there.
  if (std::system("unshare --time --monotonic 4000000000 --fork true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no time namespace can be made here (unshare needs CAP_SYS_ADMIN)";
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
  ASSERT_TRUE(line.Open(dir, 1));
  double before = ChildrenProcessorSeconds();
  ASSERT_TRUE(console.Start("/usr/bin/unshare",
                            {"--time", "--monotonic", "4000000000", "--fork", KX_BINARY}, dir));
  ASSERT_TRUE(line.ReadUntil("key to continue...", kWait)) << line.Output();
  auto thinking = std::chrono::steady_clock::now();
  ASSERT_FALSE(line.ReadUntil("never sent", 2000));  // the caller thinks for two seconds
  ASSERT_TRUE(line.Send(" "));
  ASSERT_TRUE(line.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << line.Output();
  double thought =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - thinking).count();
  ASSERT_TRUE(console.Send("\x1b"));
  ASSERT_TRUE(line.ReadUntil(" SYSOP EMERGENCY TERMINATION ", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  // The waits slept: the whole run took a small share of the time it lasted.
  EXPECT_LT(ChildrenProcessorSeconds() - before, thought / 4);
  EXPECT_EQ(Read("KULVA.ERR").find("Timeout"), std::string::npos) << Read("KULVA.ERR");
}

TEST_F(Door, CallerWhoHangsUpIsLoggedAndHisGameSaved) {
  StartRemoteCaller();
  ReachTheMenu();
  line.Close();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_NE(Read("KULVA.ERR").find("[INPT] Dropped carrier! [10:80/"), std::string::npos)
      << Read("KULVA.ERR");
  std::string game = Read("KULVA.DAT");
  ASSERT_EQ(game.size(), 4100u);
  EXPECT_EQ(game.substr(2480, 12), std::string("Remote Rita\0", 12));
}

// A DOOR.SYS file of 52 lines for a caller on `port` ("COM1:", "COM0:") at `baud`, whose alias
// "Dora Sys" on line 36 is his player name rather than his real name on line 10.
std::string DoorSysText(const char* port, const char* baud) {
  std::vector<std::string> lines(52, "0");
  lines[0] = std::string(port);
  lines[1] = std::string(baud);
  lines[3] = std::string("1");
  lines[9] = std::string("Dora Realname");
  lines[18] = std::string("40");
  lines[19] = std::string("GR");
  lines[20] = std::string("24");
  lines[35] = std::string("Dora Sys");
  return JoinLines(lines, "\n");
}

// A host keeps one configuration for every node, names it by its absolute path, and names the
// node's lower-case DOOR.SYS with /DROP: the caller on COM1 plays, and his host's speed outside
// the door's table is logged as it was given and set on the line, which the system can run at.
TEST_F(Door, HostsNodeDropFileOnASerialLine) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  ASSERT_EQ(mkdir((dir + "/node1").c_str(), 0755), 0);
  Write("node1/door.sys", DoorSysText("COM1:", "38400"));
  ASSERT_TRUE(line.Open(dir, 1));
  ASSERT_TRUE(console.Start(KX_BINARY, {dir + "/KULVA.CFG", "/DROP:node1/DOOR.SYS"}, dir));
  ReachTheMenu();
  termios set{};
  ASSERT_EQ(tcgetattr(line.Slave(), &set), 0);
  EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B38400));
  ASSERT_TRUE(line.Send("Q"));
  Answer("Return to BBS? (Yes,[No]) ", "y");
  Answer("key to continue...", " ");
  ASSERT_TRUE(line.ReadUntil("E2E Test BBS", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 9), std::string("Dora Sys\0", 9));
  EXPECT_NE(Read("KULVA.ERR").find("\r\nDora Sys [COM1 38400 "), std::string::npos)
      << Read("KULVA.ERR");
}

// A DORINFO1.DEF on COM0 puts the caller at the console, on the door's standard input and
// output.
TEST_F(Door, DorinfoCallerOnCom0PlaysAtTheConsole) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  Write("DORINFO1.DEF", JoinLines({"E2E Test BBS", "SYSOP", "SAM", "COM0", "0 BAUD,N,8,1", "0",
                                   "Dora", "Info", "Town", "1", "10", "40", "-1"},
                                  "\n"));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/drop:dorinfo1.def"}, dir));
  PlayAQuickDayAtTheConsole();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 10), std::string("Dora Info\0", 10));
}

// A DORINFO1.DEF naming COM1 puts the caller on the serial line, at the file's speed.
TEST_F(Door, DorinfoCallerOnCom1PlaysOnTheSerialLine) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  Write("DORINFO1.DEF", JoinLines({"E2E Test BBS", "SYSOP", "SAM", "COM1", "19200 BAUD,N,8,1", "0",
                                   "Dora", "Line", "Town", "1", "10", "40", "-1"}));
  ASSERT_TRUE(line.Open(dir, 1));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/DROP:DORINFO1.DEF"}, dir));
  ReachTheMenu();
  ASSERT_TRUE(line.Send("Q"));
  Answer("Return to BBS? (Yes,[No]) ", "y");
  Answer("key to continue...", " ");
  ASSERT_TRUE(line.ReadUntil("E2E Test BBS", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_TRUE(line.LinesLeftUp());
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 10), std::string("Dora Line\0", 10));
  EXPECT_NE(Read("KULVA.ERR").find("\r\nDora Line [COM1 19200 "), std::string::npos)
      << Read("KULVA.ERR");
}

// Node 10 of a host that names its DORINFO files by a letter: "dorinfoa.def" is a DORINFO1.DEF,
// whose caller, written "Bob" on both name lines, plays as "Bob"; his help pages, numbered, fit
// the 24 rows the door takes for his terminal, the "More?" question on the last of them.
TEST_F(Door, DorinfoOfNode10NamedByALetter) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  Write("dorinfoa.def", JoinLines({"E2E Test BBS", "SYSOP", "SAM", "COM1", "19200 BAUD,N,8,1", "0",
                                   "Bob", "Bob", "Town", "1", "10", "40", "-1"},
                                  "\n"));
  std::vector<std::string> help;
  for (int i = 1; i <= 60; ++i) help.push_back("help line " + std::to_string(i));
  Write("KULVA.HLP", JoinLines(help));
  ASSERT_TRUE(line.Open(dir, 1));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/DROP:DORINFOA.DEF"}, dir));
  ReachTheMenu();
  std::size_t before = line.Output().size();
  ASSERT_TRUE(line.Send("H"));
  ASSERT_TRUE(line.ReadUntil(" [C]ontinue [S]top ", kWait)) << line.Output();
  std::string page = line.Output().substr(before);
  std::size_t top = page.find("\x1b[2J\x1b[H");
  ASSERT_NE(top, std::string::npos) << page;
  std::size_t question = page.find("More?", top);
  ASSERT_NE(question, std::string::npos) << page;
  page = page.substr(top, question - top);
  EXPECT_NE(page.find("Page 1\n\r\n\r"), std::string::npos) << page;
  EXPECT_NE(page.find("help line 20\n\r"), std::string::npos) << page;
  EXPECT_EQ(page.find("help line 21"), std::string::npos) << page;
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 23) << page;  // the question on row 24
  ASSERT_TRUE(line.Send("S"));
  Answer("Enter option? (CDFHMQRSVW!?) ", "Q");
  Answer("Return to BBS? (Yes,[No]) ", "y");
  Answer("key to continue...", " ");
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 4), std::string("Bob\0", 4));
  EXPECT_NE(Read("KULVA.ERR").find("\r\nBob [COM1 19200 "), std::string::npos) << Read("KULVA.ERR");
}

// A DOOR.SYS on COM0: puts the caller at the console, on the door's standard input and output.
TEST_F(Door, DoorSysCallerOnCom0PlaysAtTheConsole) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  Write("door.sys", DoorSysText("COM0:", "0"));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/DROP:DOOR.SYS"}, dir));
  PlayAQuickDayAtTheConsole();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 9), std::string("Dora Sys\0", 9));
  EXPECT_EQ(console.Output().find("Press [ESCAPE] to terminate user."), std::string::npos);
}

TEST_F(Door, SysopsEscapeEndsTheCallersRun) {
  StartRemoteCaller();
  ReachTheMenu();
  ASSERT_TRUE(console.Send("\x1b"));
  ASSERT_TRUE(line.ReadUntil(" SYSOP EMERGENCY TERMINATION ", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nSysop Termination!!\r\n"), std::string::npos);
  EXPECT_EQ(Read("KULVA.DAT").size(), 4100u);
}

TEST_F(Door, SysopsAltHHangsUpWithTheGameSaved) {
  StartRemoteCaller();
  ReachTheMenu();
  ASSERT_TRUE(console.Send("\x1bh"));  // Alt-H as a terminal sends it
  ASSERT_TRUE(line.ReadUntil(" The sysop has hung up. ", kWait)) << line.Output();
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_NE(Read("KULVA.ERR").find("\r\n[SYSOP] Hung up by the sysop\r\n"), std::string::npos);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 12), std::string("Remote Rita\0", 12));
  EXPECT_NE(console.Output().find(" ALARM!! Hung up by the sysop"), std::string::npos);
}

TEST_F(Door, SysopChatsWithTheCallerAndTheGameGoesOn) {
  StartRemoteCaller();
  ReachTheMenu();
  ASSERT_TRUE(
      console.Send("\x1b"
                   "c"));  // Alt-C
  ASSERT_TRUE(line.ReadUntil("*** The sysop is here to chat with you ***", kWait)) << line.Output();
  ASSERT_TRUE(console.ReadUntil("Chat with Remote Rita: Alt-C ends it.", kWait))
      << console.Output();
  ASSERT_TRUE(console.Send("Hello Rita\r"));
  ASSERT_TRUE(line.ReadUntil("Hello Rita\r\n", kWait)) << line.Output();
  ASSERT_TRUE(line.Send("hi sysop\r"));
  ASSERT_TRUE(console.ReadUntil("hi sysop", kWait)) << console.Output();
  ASSERT_TRUE(
      console.Send("\x1b"
                   "c"));  // Alt-C again
  ASSERT_TRUE(line.ReadUntil("*** Back to the game ***", kWait)) << line.Output();
  ASSERT_TRUE(console.ReadUntil("Press [ESCAPE] to terminate user.", kWait)) << console.Output();
  // The caller's keys are the game's again.
  ASSERT_TRUE(line.Send("Q"));
  Answer("Return to BBS? (Yes,[No]) ", "y");
  Answer("key to continue...", " ");
  EXPECT_EQ(console.WaitExit(kWait), 0);
  EXPECT_EQ(Read("KULVA.DAT").substr(2480, 12), std::string("Remote Rita\0", 12));
  EXPECT_EQ(Read("KULVA.ERR").find("Sysop Termination"), std::string::npos) << Read("KULVA.ERR");
}

TEST_F(Door, SysopAtAModernTerminalSeesFramesAndGetsHisTerminalBack) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/sysop", "/utf8"}, dir));
  ASSERT_TRUE(console.ReadUntil("key to continue...", kWait)) << console.Output();
  ASSERT_TRUE(console.Send(" "));
  ASSERT_TRUE(console.ReadUntil("Enter option?", kWait)) << console.Output();
  // The map's frame arrives as UTF-8 box drawing, the title's blocks as full blocks.
  EXPECT_NE(console.Output().find("\u2554"), std::string::npos);
  EXPECT_NE(console.Output().find("\u2588"), std::string::npos);
  ASSERT_TRUE(console.Send("\x03"));  // Ctrl-C: the run ends at once, nothing saved
  EXPECT_EQ(console.WaitExit(kWait), 0);
}

TEST_F(Door, CtrlCRestoresTheTerminalAndSavesNothing) {
  Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
  ASSERT_TRUE(console.Start(KX_BINARY, {"/SYSOP"}, dir));
  ASSERT_TRUE(console.ReadUntil("key to continue...", kWait)) << console.Output();
  termios during{};
  ASSERT_EQ(tcgetattr(console.Master(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);  // raw while the door runs
  ASSERT_TRUE(console.Send("\x03"));
  EXPECT_EQ(console.WaitExit(kWait), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(console.Master(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  EXPECT_FALSE(game.Exists("KULVA.DAT"));
}

}  // namespace
}  // namespace kx::testing
