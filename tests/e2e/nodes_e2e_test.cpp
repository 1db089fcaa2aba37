// Several nodes of a BBS starting the real program in one game directory at once: callers play
// one board together and see each other's moves, a player is not let in twice, a killed run keeps
// every command it finished, the day turns once, and a storm of runs loses no command, no log
// line and never damages the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/screen_grid.h"

namespace kx::testing {
namespace {

constexpr int kWait = 8000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kKey = "key to continue...";
constexpr const char* kPlayingElsewhere = "You are playing Kultivax on another node right now.";
constexpr std::size_t kBoardAt = 20;  // the first square in KULVA.DAT
constexpr std::size_t kPlayersAt = 2480;
constexpr std::size_t kPlayerSize = 60;
constexpr const char* kInUse = "Kultivax is being played on another node right now.";
// The clock-moving library of Debian's faketime, loaded into the door itself: its wrapper
// program shares a semaphore named by its process number, which a killed run leaves behind for a
// later one of the same number to fail on.
constexpr const char* kFakeTimeLibraries[] = {
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
};

std::string FakeTimeLibrary() {
  for (const char* path : kFakeTimeLibraries)
    if (::access(path, R_OK) == 0) return path;
  return "";
}

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::int16_t Owner(const std::string& bytes, int row, int col) {
  return Word(bytes, kBoardAt + (row * 41 + col) * 4 + 2);
}

// The stored slot of the named player, -1 when he has none.
int SlotOf(const std::string& bytes, const std::string& name) {
  for (int slot = 0; slot < Word(bytes, 8); ++slot)
    if (bytes.compare(kPlayersAt + slot * kPlayerSize, name.size() + 1, name.c_str(),
                      name.size() + 1) == 0)
      return slot;
  return -1;
}

std::int16_t PlayerWord(const std::string& bytes, int slot, int field) {  // field 0: onboard
  return Word(bytes, kPlayersAt + slot * kPlayerSize + 44 + 2 * field);
}

// A local caller at his own terminal, started in the game directory with his drop file. Every
// wait looks only at what came after the last text waited for.
class Node {
 public:
  // `node` names the files of this run alone (its drop file and configuration); `name` is the
  // caller's. With `fakeTime` the run's calendar clock starts at that local time and runs on.
  Node(const TempGameDirectory& game, const std::string& name, const std::string& node = "",
       const std::string& fakeTime = "") {
    std::string tag = node.empty() ? name : node;
    dropFile_ = "DROP-" + tag + ".BBS";
    game.Write(dropFile_, DropFileText({.name = name.c_str()}));
    // The drop file's path is line 5 of a configuration of the caller's own.
    std::string config = ConfigFileText({.options = "20"});
    config.replace(config.find("CALLINFO.BBS"), 12, dropFile_);
    game.Write("CFG-" + tag, config);
    if (fakeTime.empty()) {
      started_ = session_.Start(KX_BINARY, {"CFG-" + tag}, game.Path());
    } else {
      // The timer ticks stay the machine's: only the date and the time of day are moved. A
      // sanitized build lets the clock's library be loaded before its own.
      const char* sanitizer = std::getenv("ASAN_OPTIONS");
      std::string asan =
          std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
      started_ = session_.Start("/usr/bin/env",
                                {"LD_PRELOAD=" + FakeTimeLibrary(), "FAKETIME=@" + fakeTime,
                                 "FAKETIME_DONT_FAKE_MONOTONIC=1", asan, KX_BINARY, "CFG-" + tag},
                                game.Path());
    }
  }

  bool Started() const { return started_; }
  PtySession& Session() { return session_; }
  const std::string& Output() const { return session_.Output(); }

  // Waits for the first of `texts` to come; its index, or -1 when none came in time. What came
  // before it is kept in Since().
  int WaitFor(const std::vector<std::string>& texts) {
    for (int waited = 0; waited <= kWait; waited += 10) {
      std::size_t best = std::string::npos;
      int found = -1;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        std::size_t at = Output().find(texts[i], mark_);
        if (at < best) {
          best = at;
          found = static_cast<int>(i);
        }
      }
      if (found >= 0) {
        since_ = Output().substr(mark_, best - mark_);
        mark_ = best + texts[found].size();
        return found;
      }
      session_.ReadUntil("\x01", 10);  // only to take what has come
    }
    return -1;
  }
  const std::string& Since() const { return since_; }
  bool Answer(const std::string& prompt, const std::string& keys) {
    bool came = WaitFor({prompt}) == 0;
    EXPECT_TRUE(came) << "no \"" << prompt << "\": " << Output().substr(mark_);
    return came && session_.Send(keys);
  }

  // Waits for the title or the refusal: true when the caller got in (and is at the menu).
  bool GetsIn() {
    int came = WaitFor({"(Revision", kPlayingElsewhere});
    if (came < 0) ADD_FAILURE() << "neither the title nor the refusal came: " << Output();
    return came == 0 && Answer(kKey, " ");
  }

  // What a board action came to: the glyph drawn on its square, or the refusal's text.
  struct Outcome {
    bool done = false;
    char glyph = 0;
    std::string refusal;
  };
  // Sends the command's keys from the menu and the square, and reads what it came to.
  Outcome OnSquare(const std::string& command, int row, int col) {
    Outcome outcome;
    if (!Answer(kMenu, command)) return outcome;
    int prompt = WaitFor({"Enter ROW? (0..14) ", kKey});
    if (prompt == 1) return Refused();
    session_.Send(std::to_string(row) + "\r");
    Answer("Enter COLUMN? (0..40) ", std::to_string(col) + "\r");
    return AfterSquare(row, col);
  }
  // After the column: the square redrawn, or a refusal and its key.
  Outcome AfterSquare(int row, int col) {
    Outcome outcome;
    int came = WaitFor({std::string(kMenu), kKey, "<To>"});
    if (came == 1) return Refused();
    std::string drawn = "\x1b[" + std::to_string(row + 4) + ";" + std::to_string(col + 5) + "H";
    std::size_t at = Since().rfind(drawn);
    outcome.done = at != std::string::npos;
    if (outcome.done) outcome.glyph = Since()[at + drawn.size()];
    if (came == 0) mark_ -= std::string(kMenu).size();  // the next command waits for it again
    return outcome;
  }
  // A move: the collect's outcome, and the deposit's when the collect was done.
  std::pair<Outcome, Outcome> Move(int fromRow, int fromCol, int toRow, int toCol) {
    Outcome from = OnSquare("m", fromRow, fromCol);
    if (!from.done) return {from, Outcome{}};
    Answer("Enter ROW? (0..14) ", std::to_string(toRow) + "\r");
    Answer("Enter COLUMN? (0..40) ", std::to_string(toCol) + "\r");
    return {from, AfterSquare(toRow, toCol)};
  }
  // The screen after a command that draws one (S, W), up to its end `until`.
  ScreenGrid Screen(const std::string& command, const std::string& until) {
    Answer(kMenu, command);
    std::size_t from = mark_;
    WaitFor({until});
    ScreenGrid grid;
    grid.Feed(Output().substr(from, mark_ - from));
    if (until == kMenu) mark_ -= until.size();  // the next command waits for it again
    return grid;
  }
  // Waits for the menu's prompt, leaving it for the next command.
  bool AtMenu() {
    bool came = WaitFor({kMenu}) == 0;
    if (came) mark_ -= std::string(kMenu).size();
    return came;
  }
  void Quit() {
    Answer(kMenu, "q");
    Answer("Return to BBS? (Yes,[No]) ", "y");
    Answer(kKey, " ");
  }
  void LeaveRefused() { session_.Send(" "); }

 private:
  Outcome Refused() {
    Outcome outcome;
    std::string text = Since().substr(Since().rfind("\x1b[K") + 3);
    outcome.refusal = text.substr(0, text.find_first_of("\x1b\n"));
    session_.Send(" ");
    return outcome;
  }

  std::string dropFile_;
  PtySession session_;
  bool started_ = false;
  std::size_t mark_ = 0;
  std::string since_;
};

class Nodes : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("ORVANDE.BYE", "Bye!\r\n");
    game.Write("KULVA.CFG", ConfigFileText({.options = "20"}));
  }
  // The germs on the board.
  int GermsOnTheBoard() {
    std::string bytes = game.Read("KULVA.DAT");
    int germs = 0;
    for (int row = 0; row < 15; ++row)
      for (int col = 0; col < 41; ++col)
        if (Owner(bytes, row, col) >= 0) ++germs;
    return germs;
  }
  // Makes the game with a caller's run that plays nothing.
  void MakeTheGame() {
    Node maker(game, "Maker");
    ASSERT_TRUE(maker.GetsIn());
    maker.Quit();
    ASSERT_EQ(maker.Session().WaitExit(kWait), 0);
  }
  // Stores the game as last turned on another day, holding the game's lock as a node would.
  void TurnTheDay() {
    int lock = ::open((game.Path() + "/KULVA.LCK").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    std::string bytes = game.Read("KULVA.DAT");
    bytes[12] = static_cast<char>(bytes[12] % 28 + 1);  // the day of the last turn
    game.Write("KULVA.DAT.NEXT", bytes);
    ASSERT_EQ(
        ::rename((game.Path() + "/KULVA.DAT.NEXT").c_str(), (game.Path() + "/KULVA.DAT").c_str()),
        0);
    ::close(lock);
  }

  TempGameDirectory game;
};

// Both play: Ada deposits, Bob redraws the map and sees her germ, tries to collect it and gets the
// lone caller's answer, sees her playing in the list, deposits himself; both quit and the game
// holds both runs' moves.
TEST_F(Nodes, TwoCallersPlayOneBoardAtOnceAndSeeEachOthersMoves) {
  Node ada(game, "Ada");
  ASSERT_TRUE(ada.GetsIn());
  Node bob(game, "Bob");
  ASSERT_TRUE(bob.GetsIn());

  EXPECT_EQ(ada.OnSquare("d", 3, 4).glyph, 'A');
  ScreenGrid map = bob.Screen("s", kMenu);
  EXPECT_EQ(map.Char(3 + 4, 4 + 5), 'A') << map.Line(7);
  Node::Outcome collect = bob.OnSquare("c", 3, 4);
  EXPECT_FALSE(collect.done);
  EXPECT_EQ(collect.refusal, " Not your germ at [3,4]");
  EXPECT_EQ(bob.OnSquare("d", 5, 6).glyph, 'B');

  ScreenGrid list = bob.Screen("w", kKey);
  bob.Session().Send(" ");
  EXPECT_EQ(list.Text(5, 1, 10), " * [A]    ") << list.Line(5);
  EXPECT_EQ(list.Text(6, 1, 10), ">>>[B]    ") << list.Line(6);
  EXPECT_NE(list.Line(7).find("* plays on another node right now"), std::string::npos);
  // Ada's list marks Bob, and the map she redraws shows his germ.
  ScreenGrid adaList = ada.Screen("w", kKey);
  ada.Session().Send(" ");
  EXPECT_EQ(adaList.Text(6, 1, 10), " * [B]    ") << adaList.Line(6);
  EXPECT_EQ(ada.Screen("s", kMenu).Char(5 + 4, 6 + 5), 'B');

  ada.Quit();
  EXPECT_EQ(ada.Session().WaitExit(kWait), 0);
  // Once Ada has gone, Bob's list no longer marks her.
  ScreenGrid after = bob.Screen("w", kKey);
  bob.Session().Send(" ");
  EXPECT_EQ(after.Text(5, 1, 10), "   [A]    ") << after.Line(5);
  bob.Quit();
  EXPECT_EQ(bob.Session().WaitExit(kWait), 0);

  std::string bytes = game.Read("KULVA.DAT");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(Word(bytes, 8), 2);
  EXPECT_EQ(Owner(bytes, 3, 4), SlotOf(bytes, "Ada"));
  EXPECT_EQ(Owner(bytes, 5, 6), SlotOf(bytes, "Bob"));
  EXPECT_EQ(PlayerWord(bytes, SlotOf(bytes, "Ada"), 1), 14);  // reserve
  EXPECT_EQ(PlayerWord(bytes, SlotOf(bytes, "Bob"), 1), 14);
}

// The same name from a second drop file while the first run plays: refused before the title, the
// game as the first run left it.
TEST_F(Nodes, SamePlayerOnTwoNodesIsRefusedAndNothingIsWritten) {
  Node first(game, "Ada", "NODE1");
  ASSERT_TRUE(first.GetsIn());
  EXPECT_EQ(first.OnSquare("d", 2, 2).glyph, 'A');
  std::string before = game.Read("KULVA.DAT");

  Node second(game, "ADA", "NODE2");
  ASSERT_TRUE(second.Started());
  EXPECT_FALSE(second.GetsIn());
  EXPECT_NE(second.Output().find("SORRY!"), std::string::npos);
  EXPECT_EQ(second.Output().find("(Revision"), std::string::npos);
  second.LeaveRefused();
  EXPECT_EQ(second.Session().WaitExit(kWait), 0);
  EXPECT_EQ(game.Read("KULVA.DAT"), before);
  EXPECT_FALSE(game.Exists("KULVARPT.BBS"));
  std::string log = game.Read("KULVA.ERR");
  EXPECT_NE(log.find(".0\r\nAlready playing on another node\r\n"), std::string::npos) << log;

  first.Quit();
  EXPECT_EQ(first.Session().WaitExit(kWait), 0);
}

// Two drop files of one player handed to two nodes at the same moment: one of them plays.
TEST_F(Nodes, SamePlayerStartedOnTwoNodesAtOnceGetsInOnce) {
  for (int round = 0; round < 5; ++round) {
    Node first(game, "Ada", "FIRST" + std::to_string(round));
    Node second(game, "Ada", "SECOND" + std::to_string(round));
    bool firstIn = first.GetsIn();
    bool secondIn = second.GetsIn();
    EXPECT_NE(firstIn, secondIn) << "round " << round;
    for (auto [node, in] : {std::pair{&first, firstIn}, std::pair{&second, secondIn}}) {
      if (in)
        node->Quit();
      else
        node->LeaveRefused();
      EXPECT_EQ(node->Session().WaitExit(kWait), 0);
    }
  }
}

// Ada is killed after two deposits: both are in the game, Bob plays on, and Ada is let in again
// at once.
TEST_F(Nodes, KilledCallerKeepsEveryCommandHeFinishedAndTheOtherPlaysOn) {
  Node ada(game, "Ada");
  ASSERT_TRUE(ada.GetsIn());
  Node bob(game, "Bob");
  ASSERT_TRUE(bob.GetsIn());
  EXPECT_TRUE(ada.OnSquare("d", 1, 1).done);
  EXPECT_TRUE(ada.OnSquare("d", 1, 2).done);
  ada.Answer(kMenu, "d");
  ::kill(ada.Session().Pid(), SIGKILL);
  EXPECT_EQ(ada.Session().WaitExit(kWait), 128 + SIGKILL);

  EXPECT_TRUE(bob.OnSquare("d", 4, 4).done);
  std::string bytes = game.Read("KULVA.DAT");
  EXPECT_EQ(Owner(bytes, 1, 1), SlotOf(bytes, "Ada"));
  EXPECT_EQ(Owner(bytes, 1, 2), SlotOf(bytes, "Ada"));
  Node again(game, "Ada", "AGAIN");
  EXPECT_TRUE(again.GetsIn());
  again.Quit();
  EXPECT_EQ(again.Session().WaitExit(kWait), 0);
  bob.Quit();
  EXPECT_EQ(bob.Session().WaitExit(kWait), 0);

  bytes = game.Read("KULVA.DAT");
  int slot = SlotOf(bytes, "Ada");
  EXPECT_EQ(Owner(bytes, 1, 1), slot);
  EXPECT_EQ(Owner(bytes, 1, 2), slot);
  EXPECT_EQ(Owner(bytes, 4, 4), SlotOf(bytes, "Bob"));
  EXPECT_EQ(PlayerWord(bytes, slot, 0), 2);   // onboard
  EXPECT_EQ(PlayerWord(bytes, slot, 1), 13);  // reserve
}

// The day turns while Ada plays: of the two runs that start together, one takes the daily turn,
// the other finds it done; Ada sees the new turn at her next screen and plays on.
TEST_F(Nodes, DayThatTurnsWhileTwoPlayTurnsOnceInTheFirstRunOfTheNewDay) {
  MakeTheGame();
  Node ada(game, "Ada");
  ASSERT_TRUE(ada.GetsIn());
  EXPECT_TRUE(ada.OnSquare("d", 7, 7).done);
  TurnTheDay();
  std::int16_t turn = Word(game.Read("KULVA.DAT"), 6);

  Node bob(game, "Bob");
  Node cid(game, "Cid");
  ASSERT_TRUE(bob.GetsIn());
  ASSERT_TRUE(cid.GetsIn());
  ASSERT_TRUE(bob.AtMenu());
  ASSERT_TRUE(cid.AtMenu());
  bool bobTurned = bob.Output().find("The Grim Reaper comes...") != std::string::npos;
  bool cidTurned = cid.Output().find("The Grim Reaper comes...") != std::string::npos;
  EXPECT_NE(bobTurned, cidTurned);
  EXPECT_EQ(Word(game.Read("KULVA.DAT"), 6), turn + 1);

  ScreenGrid list = ada.Screen("w", kKey);
  ada.Session().Send(" ");
  EXPECT_NE(list.Line(1).find("Turn: " + std::to_string(turn + 1) + "]"), std::string::npos)
      << list.Line(1);
  EXPECT_TRUE(ada.OnSquare("d", 9, 20).done);
  for (Node* node : {&ada, &bob, &cid}) {
    node->Quit();
    EXPECT_EQ(node->Session().WaitExit(kWait), 0);
  }
  EXPECT_EQ(Word(game.Read("KULVA.DAT"), 6), turn + 1);
  std::string log = game.Read("KULVA.ERR");
  EXPECT_EQ(log.find("File Truncated"), std::string::npos);
}

// Callers start two seconds before midnight and wait at the title; after midnight a caller who
// started then gets in first, and the waiting ones press their keys one after another: whatever
// day their runs started on, the board turns once, for 1 to 4 waiting callers.
TEST_F(Nodes, DayTurnsOnceAcrossMidnightHoweverManyCallersWaitedAtTheTitle) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "no faketime library (Debian package faketime)";
  for (int waiting = 1; waiting <= 4; ++waiting) {
    TempGameDirectory day;
    day.Write("ORVANDE.BYE", "Bye!\r\n");
    day.Write("KULVA.CFG", ConfigFileText({.options = "20"}));
    {
      Node maker(day, "Maker", "", "2024-03-07 12:00:00");
      ASSERT_TRUE(maker.GetsIn());
      maker.Quit();
      ASSERT_EQ(maker.Session().WaitExit(kWait), 0);
    }
    std::vector<std::unique_ptr<Node>> nodes;
    for (int n = 0; n < waiting; ++n) {
      nodes.push_back(
          std::make_unique<Node>(day, "Waiter" + std::to_string(n), "", "2024-03-07 23:59:58"));
      ASSERT_EQ(nodes.back()->WaitFor({"(Revision"}), 0) << nodes.back()->Output();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past midnight for them all
    nodes.push_back(std::make_unique<Node>(day, "Fresh", "", "2024-03-08 00:00:05"));
    ASSERT_TRUE(nodes.back()->GetsIn());
    ASSERT_TRUE(nodes.back()->AtMenu());
    for (int n = 0; n < waiting; ++n) {
      ASSERT_TRUE(nodes[n]->Answer(kKey, " "));
      ASSERT_TRUE(nodes[n]->AtMenu());
    }
    int turns = 0;
    for (auto& node : nodes) {
      turns += node->Output().find("Performing daily maintenance") != std::string::npos;
      node->Quit();
      EXPECT_EQ(node->Session().WaitExit(kWait), 0);
    }
    EXPECT_EQ(turns, 1) << waiting << " waiting";
    EXPECT_EQ(Word(day.Read("KULVA.DAT"), 6), 1) << waiting << " waiting";
  }
}

// Eight nodes, two hundred runs at random moments, each depositing and moving germs on random
// squares, and a log near its limit that is cut at the day's first run: every command a caller
// was told had succeeded is in the game and no other, the game is whole and every log line is
// whole.
TEST_F(Nodes, StormOfPlayingRunsLosesNothing) {
  constexpr int kNodes = 8;
  constexpr int kRunsPerNode = 25;
  constexpr int kNames = 20;
  // A game last turned on another day, and a log just below its limit: the first run to get in
  // takes the day's turn (on an empty board) and cuts the log while other nodes write to it.
  MakeTheGame();
  TurnTheDay();
  std::string log = "File Created: Initial [01-Jan-1991 00:00 0020]\r\n";
  while (log.size() < 4080) log += "Old Caller [COM1 2400 01-Jan-1991 00:00 0020] rem=10:00.0\r\n";
  game.Write("KULVA.ERR", log);

  std::mutex mutex;
  int played = 0;
  int refused = 0;
  int deposits = 0;     // deposits the callers were told were done
  int collections = 0;  // and collections
  int captures = 0;     // deposits drawn as an eating germ: another's germ was taken
  std::map<std::string, int> reserveChange;
  std::vector<std::string> failures;
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      std::mt19937 random(static_cast<unsigned>(n + 1));
      for (int r = 0; r < kRunsPerNode; ++r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        int run = n * kRunsPerNode + r;
        std::string name = "Caller" + std::to_string(run % kNames);
        Node node(game, name, "RUN" + std::to_string(run));
        bool in = node.Started() && node.GetsIn();
        int deposited = 0, collected = 0, captured = 0;
        if (in) {
          std::vector<std::pair<int, int>> mine;
          auto tally = [&](const Node::Outcome& deposit, int row, int col) {
            if (!deposit.done) return;
            ++deposited;
            if (deposit.glyph >= 'a' && deposit.glyph <= '{') ++captured;
            mine.emplace_back(row, col);
          };
          for (int command = 0; command < 3; ++command) {
            int row = static_cast<int>(random() % 15);
            int col = static_cast<int>(random() % 41);
            if (command == 2 && !mine.empty()) {
              auto [fromRow, fromCol] = mine.back();
              auto [from, to] = node.Move(fromRow, fromCol, row, col);
              if (from.done) ++collected;
              tally(to, row, col);
            } else {
              tally(node.OnSquare("d", row, col), row, col);
            }
          }
          node.Quit();
        } else {
          node.LeaveRefused();
        }
        int status = node.Session().WaitExit(kWait);
        std::lock_guard<std::mutex> hold(mutex);
        if (status != 0)
          failures.push_back("run " + std::to_string(run) + " ended with " +
                             std::to_string(status) + ": " + node.Output());
        if (!in && node.Output().find(kPlayingElsewhere) == std::string::npos)
          failures.push_back("run " + std::to_string(run) + " was turned away: " + node.Output());
        (in ? played : refused) += 1;
        deposits += deposited;
        collections += collected;
        captures += captured;
        reserveChange[name] += collected - deposited;
      }
    });
  }
  for (std::thread& node : nodes) node.join();

  RecordProperty("played", played);
  RecordProperty("refused", refused);
  RecordProperty("deposits", deposits);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(played + refused, kNodes * kRunsPerNode);
  EXPECT_GT(deposits, 0);
  std::string bytes = game.Read("KULVA.DAT");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(GermsOnTheBoard(), deposits - collections - captures);
  // Each player's reserve holds exactly what his runs were told they took and gave back, and his
  // onboard count is the germs of his letter on the board.
  for (const auto& [name, change] : reserveChange) {
    int slot = SlotOf(bytes, name);
    ASSERT_GE(slot, 0) << name;
    EXPECT_EQ(PlayerWord(bytes, slot, 1), 15 + change) << name;
    int onBoard = 0;
    for (int row = 0; row < 15; ++row)
      for (int col = 0; col < 41; ++col) onBoard += Owner(bytes, row, col) == slot;
    EXPECT_EQ(PlayerWord(bytes, slot, 0), onBoard) << name;
  }

  // Every line of the log is one of its kinds, whole.
  std::string after = game.Read("KULVA.ERR");
  EXPECT_NE(after.find("File Truncated: "), std::string::npos);
  const std::regex whole(
      R"((File (Created|Truncated): .*)|([\w ]+ \[COM1 \d+ \d\d-\w\w\w-\d{4} \d\d:\d\d 0020\] rem=-?\d+:-?\d+\.0)|)"
      R"(Already playing on another node)");
  std::istringstream lines(after);
  std::string line;
  int count = 0;
  int callerLines = 0;
  int playingElsewhere = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "a line without its CR: " << line;
    line.pop_back();
    EXPECT_TRUE(std::regex_match(line, whole)) << "line " << count << ": " << line;
    if (line.rfind("Caller", 0) == 0) ++callerLines;
    if (line == "Already playing on another node") ++playingElsewhere;
    ++count;
  }
  // No line of the storm was lost, the cut included (it keeps the newest half): every run logged
  // its caller on arrival, a run that played once more before the menu, and a run refused because
  // its player was playing on another node its refusal with its caller line.
  EXPECT_EQ(callerLines, 2 * played + 2 * refused);
  EXPECT_EQ(playingElsewhere, refused);
}

}  // namespace
}  // namespace kx::testing
