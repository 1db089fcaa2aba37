// The event log KULVA.ERR as several nodes share it, with the real program: runs that the host
// ends all at once leave every entry whole, and the run that makes the first game keeps the lines
// that another node has logged meanwhile.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 8000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kKey = "key to continue...";

// A local caller's run with a drop file and configuration of its own, so each node names its
// own caller.
class Door {
 public:
  Door(const TempGameDirectory& game, const std::string& name, const std::string& node) {
    const std::string dropFile = "DROP-" + node + ".BBS";
    game.Write(dropFile, DropFileText({.name = name.c_str()}));
    std::string config = ConfigFileText({});
    config.replace(config.find("CALLINFO.BBS"), 12, dropFile);
    game.Write("CFG-" + node, config);
    started_ = session.Start(KX_BINARY, {"CFG-" + node}, game.Path());
  }
  bool Started() const { return started_; }
  // From the title to the menu.
  bool ToTheMenu() {
    return session.ReadUntil(kKey, kWait) && session.Send(" ") && session.ReadUntil(kMenu, kWait);
  }

  PtySession session;

 private:
  bool started_ = false;
};

// The lines of a log, each checked to end in CR LF; the CR is taken off.
std::vector<std::string> LinesOf(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a line without its CR: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_TRUE(log.empty() || log.back() == '\n') << "the log ends inside a line";
  return lines;
}

// A host shutting down ends eight runs at the menu in one tight loop. Each run logs its lost
// carrier without waiting for the log's lock, and each entry lands whole: the game's creation
// line, then for every caller his caller line followed by his "Dropped carrier" line.
TEST(SharedLog, RunsEndedAtOnceLeaveEveryEntryWhole) {
  constexpr int kDoors = 8;
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({}));
  game.Write("ORVANDE.BYE", "Bye!\r\n");
  {
    Door maker(game, "Maker", "MAKER");
    ASSERT_TRUE(maker.Started() && maker.ToTheMenu()) << maker.session.Output();
    ASSERT_TRUE(maker.session.Send("q") && maker.session.ReadUntil("(Yes,[No]) ", kWait));
    ASSERT_TRUE(maker.session.Send("y") && maker.session.ReadUntil(kKey, kWait));
    ASSERT_TRUE(maker.session.Send(" "));
    ASSERT_EQ(maker.session.WaitExit(kWait), 0) << maker.session.Output();
  }
  const std::string created = game.Read("KULVA.ERR");
  ASSERT_EQ(LinesOf(created).size(), 1u) << created;

  std::vector<std::unique_ptr<Door>> doors;
  for (int n = 1; n <= kDoors; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Player%02d", n);
    doors.push_back(std::make_unique<Door>(game, name, name));
    ASSERT_TRUE(doors.back()->Started());
  }
  for (auto& door : doors) ASSERT_TRUE(door->ToTheMenu()) << door->session.Output();
  for (auto& door : doors) ::kill(door->session.Pid(), SIGHUP);
  for (auto& door : doors) EXPECT_EQ(door->session.WaitExit(kWait), 0) << door->session.Output();

  const std::string log = game.Read("KULVA.ERR");
  ASSERT_EQ(log.compare(0, created.size(), created), 0) << log;
  std::vector<std::string> lines = LinesOf(log.substr(created.size()));
  ASSERT_EQ(lines.size(), 2u * kDoors) << log;
  const std::regex callerLine(R"(Player(\d\d) \[COM1 \d+ \d\d-\w\w\w-\d{4} \d\d:\d\d 0000\] )"
                              R"(rem=\d\d:\d\d\.0)");
  std::vector<int> entries(kDoors + 1, 0);
  for (std::size_t at = 0; at + 1 < lines.size(); at += 2) {
    std::smatch caller;
    ASSERT_TRUE(std::regex_match(lines[at], caller, callerLine)) << "line " << at << ": " << log;
    EXPECT_EQ(lines[at + 1], "[INPT] Dropped carrier! [0:0/0]") << "line " << at + 1 << ": " << log;
    int player = std::stoi(caller[1]);
    ASSERT_TRUE(player >= 1 && player <= kDoors) << lines[at];
    entries[static_cast<std::size_t>(player)] += 1;
  }
  for (int n = 1; n <= kDoors; ++n) EXPECT_EQ(entries[static_cast<std::size_t>(n)], 1) << n;
}

// Two callers of one name arrive at once in a fresh game directory: the second is turned away and
// logs it while the first waits at the title, before any game is there. The first then makes
// game 1, and the second's line stays in the log, the new game's creation line after it.
TEST(SharedLog, TheFirstGameKeepsAnotherNodesLine) {
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({}));
  game.Write("ORVANDE.BYE", "Bye!\r\n");
  Door first(game, "Ada", "NODE1");
  ASSERT_TRUE(first.Started() && first.session.ReadUntil(kKey, kWait)) << first.session.Output();
  ASSERT_FALSE(game.Exists("KULVA.DAT"));

  Door second(game, "Ada", "NODE2");
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(
      second.session.ReadUntil("You are playing Kultivax on another node right now.", kWait))
      << second.session.Output();
  second.session.Send(" ");
  EXPECT_EQ(second.session.WaitExit(kWait), 0);
  const std::string refused = game.Read("KULVA.ERR");
  ASSERT_NE(refused.find("\r\nAlready playing on another node\r\n"), std::string::npos) << refused;

  ASSERT_TRUE(first.session.Send(" ") && first.session.ReadUntil(kMenu, kWait))
      << first.session.Output();
  const std::string log = game.Read("KULVA.ERR");
  EXPECT_EQ(log.rfind(refused + "File Created: Initial [", 0), 0u) << log;
  EXPECT_EQ(LinesOf(log).size(), LinesOf(refused).size() + 1) << log;
  first.session.Send("q");
  ASSERT_TRUE(first.session.ReadUntil("(Yes,[No]) ", kWait));
  first.session.Send("y");
  ASSERT_TRUE(first.session.ReadUntil(kKey, kWait));
  first.session.Send(" ");
  EXPECT_EQ(first.session.WaitExit(kWait), 0);
}

}  // namespace
}  // namespace kx::testing
