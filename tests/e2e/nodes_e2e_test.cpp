// Several nodes of a BBS starting the real program in one game directory: one run holds the game
// at a time, a caller who finds it in use is told so, a killed run never keeps it, and a storm
// of runs loses no deposit, no log line and never damages the game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 8000;  // milliseconds for any one screen to arrive
constexpr const char* kInUse = "Kultivax is being played on another node right now.";

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A local caller at his own terminal, started in the game directory with his drop file.
class Node {
 public:
  // `node` names the files of this run alone (its drop file and configuration); `name` is the
  // caller's.
  Node(const TempGameDirectory& game, const std::string& name, const std::string& node = "") {
    std::string tag = node.empty() ? name : node;
    dropFile_ = "DROP-" + tag + ".BBS";
    game.Write(dropFile_, DropFileText({.name = name.c_str()}));
    // The drop file's path is line 5 of a configuration of the caller's own.
    std::string config = ConfigFileText({.options = "20"});
    config.replace(config.find("CALLINFO.BBS"), 12, dropFile_);
    game.Write("CFG-" + tag, config);
    started_ = session_.Start(KX_BINARY, {"CFG-" + tag}, game.Path());
  }

  bool Started() const { return started_; }
  PtySession& Session() { return session_; }

  // Waits for the title or the refusal: true when the caller got in.
  bool GetsIn() {
    for (int waited = 0; waited < kWait; waited += 50) {
      session_.ReadUntil("\x01", 50);  // only to take what has come
      const std::string& out = session_.Output();
      if (out.find("(Revision") != std::string::npos) return true;
      if (out.find(kInUse) != std::string::npos) return false;
    }
    ADD_FAILURE() << "neither the title nor the refusal came: " << session_.Output();
    return false;
  }
  void Answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(session_.ReadUntil(prompt, kWait)) << session_.Output();
    ASSERT_TRUE(session_.Send(keys));
  }
  // From the title to the menu, a deposit on (row, column), and the way out.
  void DepositAndQuit(int row, int column) {
    Answer("key to continue...", " ");
    Answer("Enter option? (CDFHMQRSVW!?) ", "d");
    Answer("Enter ROW? (0..14) ", std::to_string(row) + "\r");
    Answer("Enter COLUMN? (0..40) ", std::to_string(column) + "\r");
    Answer("Enter option? (CDFHMQRSVW!?) ", "q");
    Answer("Return to BBS? (Yes,[No]) ", "y");
    Answer("key to continue...", " ");
  }
  void LeaveRefused() { ASSERT_TRUE(session_.Send(" ")); }

 private:
  std::string dropFile_;
  PtySession session_;
  bool started_ = false;
};

class Nodes : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("ORVANDE.BYE", "Bye!\r\n");
    game.Write("KULVA.CFG", ConfigFileText({.options = "20"}));
  }
  // The germs on the board, by owner slot.
  int GermsOnTheBoard() {
    std::string bytes = game.Read("KULVA.DAT");
    int germs = 0;
    for (std::size_t cell = 0; cell < 615; ++cell)
      if (Word(bytes, 20 + cell * 4 + 2) >= 0) ++germs;
    return germs;
  }

  TempGameDirectory game;
};

TEST_F(Nodes, SecondCallerIsToldTheGameIsInUseAndTheFirstCallersRunIsKeptWhole) {
  Node first(game, "Ada");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.GetsIn());
  first.Answer("key to continue...", " ");
  first.Answer("Enter option? (CDFHMQRSVW!?) ", "d");

  Node second(game, "Bob");
  ASSERT_TRUE(second.Started());
  EXPECT_FALSE(second.GetsIn());
  second.LeaveRefused();
  EXPECT_EQ(second.Session().WaitExit(kWait), 0);

  first.Answer("Enter ROW? (0..14) ", "3\r");
  first.Answer("Enter COLUMN? (0..40) ", "4\r");
  first.Answer("Enter option? (CDFHMQRSVW!?) ", "q");
  first.Answer("Return to BBS? (Yes,[No]) ", "y");
  first.Answer("key to continue...", " ");
  EXPECT_EQ(first.Session().WaitExit(kWait), 0);

  std::string bytes = game.Read("KULVA.DAT");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(Word(bytes, 8), 1);  // Ada alone
  EXPECT_EQ(bytes.substr(2480, 4), std::string("Ada\0", 4));
  EXPECT_EQ(Word(bytes, 20 + (3 * 41 + 4) * 4 + 2), 0);
  std::string log = game.Read("KULVA.ERR");
  EXPECT_NE(log.find("\r\nBob [COM1"), std::string::npos) << log;
  EXPECT_NE(log.find(".0\r\nGame in use on another node\r\n"), std::string::npos) << log;
}

TEST_F(Nodes, RunKilledWhileHoldingTheGameLetsTheNextOneInAtOnce) {
  Node first(game, "Ada");
  ASSERT_TRUE(first.GetsIn());
  first.Answer("key to continue...", " ");
  first.Answer("Enter option? (CDFHMQRSVW!?) ", "");
  ::kill(first.Session().Pid(), SIGKILL);
  first.Session().WaitExit(kWait);

  auto start = std::chrono::steady_clock::now();
  Node second(game, "Bob");
  EXPECT_TRUE(second.GetsIn());
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(3));  // not the few seconds' wait for a busy game
  second.DepositAndQuit(1, 1);
  EXPECT_EQ(second.Session().WaitExit(kWait), 0);
}

// Eight nodes, two hundred runs at random moments, a log near its limit that is cut at the day's
// first run: every run played or was refused, every deposit of the runs that played is on the
// board, the game is whole and every log line is whole.
TEST_F(Nodes, StormOfRunsLosesNothing) {
  constexpr int kNodes = 8;
  constexpr int kRunsPerNode = 25;
  // A game last turned on another day, and a log just below its limit: the first run to get in
  // takes the day's turn (on an empty board) and cuts the log while other nodes write to it.
  {
    Node maker(game, "Maker");
    ASSERT_TRUE(maker.GetsIn());
    maker.Answer("key to continue...", " ");
    maker.Answer("Enter option? (CDFHMQRSVW!?) ", "q");
    maker.Answer("Return to BBS? (Yes,[No]) ", "y");
    maker.Answer("key to continue...", " ");
    ASSERT_EQ(maker.Session().WaitExit(kWait), 0);
    std::string bytes = game.Read("KULVA.DAT");
    bytes[12] = static_cast<char>(bytes[12] % 28 + 1);  // the day of the last turn
    game.Write("KULVA.DAT", bytes);
  }
  std::string log = "File Created: Initial [01-Jan-1991 00:00 0020]\r\n";
  while (log.size() < 4080) log += "Old Caller [COM1 2400 01-Jan-1991 00:00 0020] rem=10:00.0\r\n";
  game.Write("KULVA.ERR", log);

  std::mutex mutex;
  int played = 0;
  int refused = 0;
  std::vector<std::string> failures;
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      std::mt19937 random(static_cast<unsigned>(n + 1));
      for (int r = 0; r < kRunsPerNode; ++r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        int run = n * kRunsPerNode + r;
        Node node(game, "Caller" + std::to_string(run % 20), "RUN" + std::to_string(run));
        bool in = node.Started() && node.GetsIn();
        if (in) {
          node.DepositAndQuit(run / 41 % 15, run % 41);  // a square of its own
        } else {
          node.LeaveRefused();
        }
        int status = node.Session().WaitExit(kWait);
        std::lock_guard<std::mutex> hold(mutex);
        if (status != 0)
          failures.push_back("run " + std::to_string(run) + " ended with " +
                             std::to_string(status) + ": " + node.Session().Output());
        (in ? played : refused) += 1;
      }
    });
  }
  for (std::thread& node : nodes) node.join();

  RecordProperty("played", played);
  RecordProperty("refused", refused);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(played + refused, kNodes * kRunsPerNode);
  EXPECT_GT(played, 0);
  std::string bytes = game.Read("KULVA.DAT");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(GermsOnTheBoard(), played);

  // Every line of the log is one of its kinds, whole.
  std::string after = game.Read("KULVA.ERR");
  EXPECT_NE(after.find("File Truncated: "), std::string::npos);
  const std::regex whole(
      R"((File (Created|Truncated): .*)|([\w ]+ \[COM1 \d+ \d\d-\w\w\w-\d{4} \d\d:\d\d 0020\] rem=-?\d+:-?\d+\.0)|)"
      R"(Game in use on another node)");
  std::istringstream lines(after);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "a line without its CR: " << line;
    line.pop_back();
    EXPECT_TRUE(std::regex_match(line, whole)) << "line " << count << ": " << line;
    ++count;
  }
}

}  // namespace
}  // namespace kx::testing
