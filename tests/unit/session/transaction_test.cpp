// Board actions as transactions: a command the caller typed while another node saved the game is
// checked against that game and applied to it, a refused one writes nothing, and a caller whose
// slot another node's new game took away plays on in the new game.
#include "session/transaction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "game/database.h"
#include "game/state.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"
#include "ui/menu.h"

namespace kx::testing {
namespace {

constexpr std::int16_t kAda = 0;
constexpr std::int16_t kBob = 1;  // the caller

PlayerRecord Player(const char* name, std::int16_t onboard, std::int16_t reserve) {
  PlayerRecord p{};
  std::strcpy(p.name, name);
  std::strcpy(p.lastPlayed, "07-Mar-1991");
  p.onboard = onboard;
  p.reserve = reserve;
  p.total = static_cast<std::int16_t>(onboard + reserve);
  return p;
}

GameState Stored(const FakePlatform& fake) {
  std::string bytes = fake.ReadFile("KULVA.DAT");
  EXPECT_EQ(bytes.size(), kDatabaseSize);
  std::uint8_t raw[kDatabaseSize] = {};
  std::memcpy(raw, bytes.data(), bytes.size() < kDatabaseSize ? bytes.size() : kDatabaseSize);
  GameState state{};
  DecodeGame(raw, state);
  return state;
}

// Bob plays a stored game of two players on an empty board; `otherNode` changes the stored game
// as another node's transaction would, once Bob has been asked for the column.
class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& row : game.board)
      for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
    game.header.gameNumber = 4;
    game.header.playerCount = 2;
    game.players[kAda] = Player("Ada", 0, 15);
    game.players[kBob] = Player("Bob", 0, 15);
    std::strcpy(callerInfo.callerName, "Bob");
    fake.WriteFile("KULVA.DAT", DatabaseBytes(game));
    DBread();
    currentPlayer = kBob;
    fake.console.onWrite = [this](const std::string& output) {
      if (!changed_ && output.find("Enter COLUMN?") != std::string::npos) {
        changed_ = true;
        GameState other = Stored(fake);
        otherNode(other);
        fake.WriteFile("KULVA.DAT", DatabaseBytes(other));
      }
    };
  }

  FakePlatform fake;
  std::function<void(GameState&)> otherNode = [](GameState&) {};

 private:
  bool changed_ = false;
};

// Ada puts a germ on (3,4) and one on (0,0) while Bob types (3,4).
void AdaDeposits(GameState& other) {
  for (auto [row, col] : {std::pair{3, 4}, std::pair{0, 0}}) other.board[row][col].owner = kAda;
  other.players[kAda] = Player("Ada", 2, 13);
}

TEST_F(Transactions, CollectOnASquareAnotherNodeJustTookGetsTheLoneCallersAnswer) {
  otherNode = AdaDeposits;
  fake.console.Type("3\r4\r ");
  EXPECT_FALSE(CollectGerm());
  EXPECT_NE(fake.console.output.find(" Not your germ at [3,4]"), std::string::npos);
  GameState stored = Stored(fake);
  EXPECT_EQ(stored.board[3][4].owner, kAda);
  EXPECT_EQ(stored.players[kBob].reserve, 15);
  EXPECT_EQ(game.board[0][0].owner, kAda);  // what the caller's screens now show
}

TEST_F(Transactions, DepositOnASquareAnotherNodeJustTookCapturesItAndKeepsTheirMoves) {
  otherNode = AdaDeposits;
  fake.console.Type("3\r4\r");
  EXPECT_TRUE(DepositGerm());
  GameState stored = Stored(fake);
  EXPECT_EQ(stored.board[3][4].owner, kBob);
  EXPECT_NE(stored.board[3][4].flags & CELL_EATING, 0);
  EXPECT_EQ(stored.board[0][0].owner, kAda);
  EXPECT_EQ(stored.players[kAda].onboard, 1);
  EXPECT_EQ(stored.players[kAda].total, 14);
  EXPECT_EQ(stored.players[kBob].onboard, 1);
  EXPECT_EQ(stored.players[kBob].reserve, 14);
}

TEST_F(Transactions, RefusedCommandWritesNothing) {
  game.board[3][4].owner = kBob;  // Bob's own germ, saved by an earlier command
  game.players[kBob] = Player("Bob", 1, 14);
  RunTransaction([] { return true; });
  std::string before = fake.ReadFile("KULVA.DAT");
  fake.files.operations = 0;
  fake.console.Type("3\r4\r ");
  EXPECT_FALSE(DepositGerm());
  EXPECT_NE(fake.console.output.find("And kill your own germ?"), std::string::npos);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), before);
  EXPECT_FALSE(fake.FileExists("KULVA.NEW"));
  EXPECT_LE(fake.files.operations, 3);  // one look at the game: open, read, close
}

// Another node recycled the game: Cid alone plays the new one. Bob's deposit admits him to it.
TEST_F(Transactions, CallerWhoseGameAnotherNodeReplacedPlaysOnInTheNewGame) {
  otherNode = [](GameState& other) {
    for (auto& row : other.board)
      for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
    other.header.gameNumber = 5;
    other.header.playerCount = 1;
    other.players[0] = Player("Cid", 0, 15);
    other.players[1] = Player("Who?", 0, 15);
  };
  fake.console.Type("2\r2\r");
  EXPECT_TRUE(DepositGerm());
  GameState stored = Stored(fake);
  EXPECT_EQ(stored.header.gameNumber, 5);
  EXPECT_EQ(stored.header.playerCount, 2);
  EXPECT_STREQ(stored.players[0].name, "Cid");
  EXPECT_STREQ(stored.players[1].name, "Bob");
  EXPECT_EQ(stored.board[2][2].owner, 1);
  EXPECT_EQ(currentPlayer, 1);
}

// Another node holds the game from the moment Bob has typed his column until `hold` ticks have
// passed. A wait under a second says nothing: the deposit's bytes are the lone caller's. A longer
// one tells him once, after a second, on his line, and clears the line before the answer.
TEST_F(Transactions, CallerWaitingOverASecondForTheGameIsToldOnceAndTheLineIsClearedAgain) {
  constexpr char kNotice[] = "\r\x1b[K One moment: another node is saving the game...\r\x1b[K";
  callerInfo.ansi = true;
  const std::string before = fake.ReadFile("KULVA.DAT");
  std::unique_ptr<platform::FileSystem> other = platform::NewSystemFileSystem();
  std::int64_t heldAt = -1;
  std::int64_t toldAt = -1;
  auto deposit = [&](int hold) {
    fake.WriteFile("KULVA.DAT", before);
    DBread();
    currentPlayer = kBob;
    fake.console.output.clear();
    heldAt = toldAt = -1;
    std::int64_t releaseAt = -1;
    fake.clock.onTick.push_back([&](std::int64_t now) {
      if (now == releaseAt) other->Unlock(kGameLockFile);
    });
    fake.console.onWrite = [&](const std::string& out) {
      if (hold > 0 && heldAt < 0 && out.find("Enter COLUMN?") != std::string::npos) {
        EXPECT_EQ(other->TryLock(kGameLockFile), platform::LockResult::kTaken);
        heldAt = fake.clock.totalTicks;
        releaseAt = heldAt + hold;
      }
      if (toldAt < 0 && out.find("One moment") != std::string::npos) toldAt = fake.clock.totalTicks;
    };
    fake.console.Type("3\r4\r");
    EXPECT_TRUE(DepositGerm());
    fake.console.onWrite = nullptr;
    fake.clock.onTick.pop_back();
    return fake.console.output;
  };
  const std::string lone = deposit(0);
  for (int hold : {1, 10, 17}) EXPECT_EQ(deposit(hold), lone) << hold;

  std::string waited = deposit(40);
  EXPECT_EQ(toldAt - heldAt, 18);
  std::size_t notice = waited.find(kNotice);
  ASSERT_NE(notice, std::string::npos) << waited;
  EXPECT_EQ(waited.find("One moment", notice + sizeof kNotice), std::string::npos);
  EXPECT_EQ(waited.erase(notice, sizeof kNotice - 1), lone);
}

// Another node's transaction holds the game, stuck (its caller's output stalled), until the test
// ends or, at the latest, two seconds on, so that a wait deaf to the end still comes to an end.
class OtherNodeHoldsTheGame {
 public:
  OtherNodeHoldsTheGame() {
    EXPECT_EQ(files_->TryLock(kGameLockFile), platform::LockResult::kTaken);
    thread_ = std::thread([this, letGo = letGo_.get_future()] {
      letGo.wait_for(std::chrono::seconds(2));
      released = true;
      files_->Unlock(kGameLockFile);
    });
  }
  ~OtherNodeHoldsTheGame() {
    letGo_.set_value();
    thread_.join();
  }
  OtherNodeHoldsTheGame(const OtherNodeHoldsTheGame&) = delete;
  OtherNodeHoldsTheGame& operator=(const OtherNodeHoldsTheGame&) = delete;

  std::atomic<bool> released = false;

 private:
  std::unique_ptr<platform::FileSystem> files_ = platform::NewSystemFileSystem();
  std::promise<void> letGo_;
  std::thread thread_;
};

// The host's end request, or the hang-up of the caller's console, three ticks into the wait.
void EndsThreeTicksIn(FakePlatform& fake, bool FakeProcess::*signal) {
  fake.clock.onTick.push_back([&fake, signal](std::int64_t ticks) {
    if (ticks == 3) fake.process.*signal = true;
  });
}

TEST_F(Transactions, CommandWaitingForTheGameEndsOnTheHostsEndRequestWithNothingApplied) {
  OtherNodeHoldsTheGame other;
  EndsThreeTicksIn(fake, &FakeProcess::endRequested);
  bool applied = false;
  EXPECT_THROW(RunTransaction([&] { return applied = true; }), ProcessExit);
  EXPECT_FALSE(other.released);  // it ended while the other node still held the game
  EXPECT_FALSE(applied);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[INPT] Dropped carrier! [0:0/0]"), std::string::npos);
}

// What the caller's line gathered (the echo of his last keys) leaves before the wait, not after.
TEST_F(Transactions, LineSendsWhatItGatheredBeforeTheWaitForTheGame) {
  OtherNodeHoldsTheGame other;
  int pumpsBeforeTheEnd = -1;
  fake.clock.onTick.push_back([this, &pumpsBeforeTheEnd](std::int64_t ticks) {
    if (ticks != 3) return;
    pumpsBeforeTheEnd = fake.serial.pumps;
    fake.process.endRequested = true;
  });
  EXPECT_THROW(RunTransaction([] { return true; }), ProcessExit);
  EXPECT_GE(pumpsBeforeTheEnd, 1);
}

// A run already ending (its output timed out, say) waits for the game to save, and gives that up
// when the caller's console hangs up: every command it finished is in the game already.
TEST_F(Transactions, EndingRunWaitingForTheGameToSaveEndsOnAHangUp) {
  OtherNodeHoldsTheGame other;
  EndsThreeTicksIn(fake, &FakeProcess::hangup);
  EXPECT_THROW(SaveAndExit(), ProcessExit);
  EXPECT_FALSE(other.released);
}

}  // namespace
}  // namespace kx::testing
