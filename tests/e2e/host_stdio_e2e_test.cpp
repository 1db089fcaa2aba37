// The real program run on a pseudo-terminal as hosts that relay their callers through standard
// input and output run it, with drop files that name a line the door cannot take: COM1 with no
// COM1 link in the game directory (all nodes "COM1"), or a DOOR32.SYS socket -1. The caller
// gets the game on his terminal, never the sysop's status screen, and his ESC is his own key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/tools.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive

struct HostCase {
  const char* name;
  const char* dropFile;
  std::string text;
  const char* callerLine;  // the start of the caller line of the run's first log entry
  const char* logged;      // its message
  const char* told;        // the line on standard error, which such hosts show the caller
};

TEST(HostOnStdio, CallerOnALineTheDoorCannotTakeGetsTheGameAndKeepsHisEscape) {
  const HostCase cases[] = {
      {"CALLINFO.BBS, REMOTE on COM1", "CALLINFO.BBS",
       DropFileText({.name = "Cal Info", .remote = true, .node = 2}), "Cal Info [NOD2 9600 ",
       "[BBSread] No COM1 link: caller on standard input and output.",
       "kultivax: the game directory has no COM1 link for the drop file's port: the caller is "
       "served on standard input and output"},
      {"DOOR.SYS on COM1:", "DOOR.SYS", DoorSysFileText({.node = "3"}), "Dora Sys [NOD3 38400 ",
       "[BBSread] No COM1 link: caller on standard input and output.",
       "kultivax: the game directory has no COM1 link for the drop file's port: the caller is "
       "served on standard input and output"},
      {"DOOR32.SYS socket -1", "DOOR32.SYS",
       JoinLines({"2", "-1", "115200", "E2E Test BBS", "1", "Real Name", "Sock Less", "10", "40",
                  "1", "4"},
                 "\n"),
       "Sock Less [NOD4 115200 ",
       "[BBSread] Socket -1 is no open socket: caller on standard input and output.",
       "kultivax: the DOOR32.SYS socket -1 is no open socket: the caller is served on standard "
       "input and output"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempGameDirectory game;
    game.Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    game.Write("ORVANDE.BYE", "See you tomorrow!\r\n");
    // The game exists already, so the run's own log entries are all there is to read.
    ASSERT_EQ(RunTool({KX_BINARY, "/REPORT", "/UPDATE"}, game.Path(), kWait).status, 0);
    game.Write("KULVA.ERR", "");
    game.Write(c.dropFile, c.text);
    ASSERT_FALSE(game.Exists("COM1"));

    PtySession door;
    ASSERT_TRUE(door.Start(KX_BINARY, {std::string("/DROP:") + c.dropFile}, game.Path()));
    ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(" "));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();
    // His ESC is one of his keys, the menu's quit, and the run goes on to his own answer.
    ASSERT_TRUE(door.Send("\x1b"));
    ASSERT_TRUE(door.ReadUntil("Return to BBS? (Yes,[No]) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("y"));
    ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(" "));
    ASSERT_TRUE(door.ReadUntil("E2E Test BBS", kWait)) << door.Output();
    EXPECT_EQ(door.WaitExit(kWait), 0);

    const std::string& screen = door.Output();
    EXPECT_EQ(screen.find("Press [ESCAPE] to terminate user."), std::string::npos);
    EXPECT_EQ(screen.find("SYSOP EMERGENCY TERMINATION"), std::string::npos);
    std::size_t told = screen.find(c.told);
    EXPECT_NE(told, std::string::npos) << screen;
    EXPECT_EQ(screen.find(c.told, told + 1), std::string::npos);  // once
    std::string log = game.Read("KULVA.ERR");
    EXPECT_EQ(log.rfind(c.callerLine, 0), 0u) << log;
    EXPECT_NE(log.find(std::string("\r\n") + c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(c.logged), log.rfind(c.logged)) << log;  // once
    EXPECT_EQ(log.find("Sysop Termination!!"), std::string::npos) << log;
    EXPECT_FALSE(game.Exists("COM1"));
  }
}

}  // namespace
}  // namespace kx::testing
