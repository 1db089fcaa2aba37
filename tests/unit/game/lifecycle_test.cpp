// A new game (its parameters, its walls, its fresh slots), a caller's slot and the ranking that
// finds the leader.
#include "game/lifecycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "timekeeping/event_log.h"

namespace kx::testing {
namespace {

// One line of settings with the four numbers it must yield. The fourth number on the line has no
// field here because ReadGameParams returns nothing for it.
struct ParamCase {
  const char* line;
  // The threshold of the game before. It stands in when the line gives no fifth number, so 175
  // stays 175, but a previous 0 is out of range itself and becomes 100.
  std::int16_t previous;
  // Amounts from 0 to 999 are taken as read, and 1000 or -1 becomes 2. A number that is missing
  // counts as 0. A threshold outside 100 to 200 becomes 100, whatever the previous one was: 99
  // after 150 gives 100.
  std::int16_t feedings, radiation, vaccines, threshold;
};

TEST(GameParams, ReadsFiveNumbersAndReplacesThoseOutOfRange) {
  const ParamCase cases[] = {
      {"0 0 0 0 0 0 0", 0, 0, 0, 0, 100},
      {"5 3 4 7 150", 0, 5, 3, 4, 150},
      {"1000 3 4 7 150", 0, 2, 3, 4, 150},
      {"5 -1 4 7 150", 0, 5, 2, 4, 150},
      {"999 0 999 -8 200", 0, 999, 0, 999, 200},
      {"5 3 4 7 100", 0, 5, 3, 4, 100},
      {"5 3 4 7 99", 150, 5, 3, 4, 100},
      {"5 3 4 7 201", 150, 5, 3, 4, 100},
      {"5 3 4 150", 0, 5, 3, 4, 100},    // the fourth number is the place holder
      {"5 3 4 150", 175, 5, 3, 4, 175},  // so the threshold stays the old game's
      {"", 120, 0, 0, 0, 120},
      {"7 x 9 1 150", 120, 7, 0, 0, 120},  // reading stops at the first text not a number
      {"  12\t5  6 0 180 more", 0, 12, 5, 6, 180},
      {"99999999999999999999 1 1 1 150", 0, 2, 1, 1, 150},
      {"5 3 4 7 70000", 0, 5, 3, 4, 100},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.line << "\", previous " << c.previous);
    GameParams params = ReadGameParams(c.line, c.previous);
    EXPECT_EQ(params.feedings, c.feedings);
    EXPECT_EQ(params.radiation, c.radiation);
    EXPECT_EQ(params.vaccines, c.vaccines);
    EXPECT_EQ(params.winThreshold, c.threshold);
  }
}

class NewGameTest : public ::testing::Test {
 protected:
  // Gathers the wall squares as a set, so a square shared by crossing walls counts once and the
  // order of placing does not matter.
  std::set<std::pair<int, int>> Walls() const {
    std::set<std::pair<int, int>> walls;
    for (int r = 0; r < kRows; r++)
      for (int c = 0; c < kCols; c++)
        if (game.board[r][c].flags & CELL_WALL) walls.insert({r, c});
    return walls;
  }

  FakePlatform fake;
};

TEST_F(NewGameTest, StartsTheNextGameWithFreshSlotsAndAnEmptyBoard) {
  game.header.gameNumber = 6;
  game.header.turn = 31;
  game.header.playerCount = 9;
  game.header.winThreshold = 180;
  // Dirties the whole board first, so that a square NewGame failed to clear would show up in the
  // checks below.
  for (auto& row : game.board)
    for (auto& cell : row) cell = BoardCell{CELL_FED | CELL_WALL, 3};
  for (auto& player : game.players) {
    std::strcpy(player.name, "Old Timer");
    player.onboard = 40;
    // NewGame must leave this field alone, so a recognisable value goes in here and is looked for
    // again at the end.
    player.reserved = 0x1234;
  }
  std::strcpy(doorConfig.gameParamLine, "5 3 4 7 150");
  doorConfig.playsPerDay = 3;
  // Without the walls option a new game needs no random numbers, hence the check for zero draws.
  doorConfig.options = 0;

  NewGame();

  EXPECT_EQ(fake.random.draws, 0);
  EXPECT_EQ(game.header.gameNumber, 7);
  EXPECT_EQ(game.header.turn, 0);
  EXPECT_EQ(game.header.playerCount, 0);
  EXPECT_EQ(game.header.winThreshold, 150);
  // The fake clock stands at 14:05 on 7 March 1991.
  EXPECT_EQ(game.header.lastMaintDate.year, 1991);
  EXPECT_EQ(game.header.lastMaintDate.month, 3);
  EXPECT_EQ(game.header.lastMaintDate.day, 7);
  EXPECT_EQ(game.header.lastMaintTime.hour, 14);
  EXPECT_EQ(game.header.lastMaintTime.minute, 5);
  for (const auto& row : game.board) {
    for (const auto& cell : row) {
      ASSERT_EQ(cell.flags, 0);
      ASSERT_EQ(cell.owner, kNoOwner);
    }
  }
  for (const PlayerRecord& player : game.players) {
    EXPECT_STREQ(player.name, "Who?");
    EXPECT_STREQ(player.lastPlayed, "....");
    EXPECT_EQ(player.onboard, 0);
    EXPECT_EQ(player.reserve, 15);
    // The total is the germs on the board plus those in reserve, here 0 + 15; the old 40 on the
    // board are gone.
    EXPECT_EQ(player.total, 15);
    EXPECT_EQ(player.playsLeft, 3);
    EXPECT_EQ(player.feedings, 5);
    EXPECT_EQ(player.radiation, 3);
    EXPECT_EQ(player.vaccines, 4);
    EXPECT_EQ(player.reserved, 0x1234);
  }
}

TEST_F(NewGameTest, KeepsTheOldThresholdWhenTheLineLacksTheFifthNumber) {
  game.header.winThreshold = 175;
  std::strcpy(doorConfig.gameParamLine, "5 3 4 150");
  NewGame();
  EXPECT_EQ(game.header.winThreshold, 175);
  // Once the records are reset the old 175 is lost, so the same short line now falls back to 100.
  ResetGameRecords();
  NewGame();
  EXPECT_EQ(game.header.winThreshold, 100);
}

// Three draws a wall: row, column, length; even walls run right, odd walls down, both wrapping.
// The scripted values lie above the ranges, so each must be reduced by its own modulus.
TEST_F(NewGameTest, PlacesTenWallsFromThreeDrawsEachInOrder) {
  doorConfig.options = OPT_WALLS;
  // Rows are taken modulo 15, columns modulo 41 and lengths modulo 5, plus one. For wall 0, 18 %
  // 15 = 3, 80 % 41 = 39 and 8 % 5 + 1 = 4 steps, which covers five squares from column 39 through
  // 40 and round to column 2.
  fake.random.script = {
      18, 80, 8,  // wall 0: row 3, column 39, 4 steps right
      13, 46, 4,  // wall 1: row 13, column 5, 5 steps down
      10, 20, 0,  // walls 2 to 9: one step from (10, 20) or (10, 30)
      10, 30, 0,  10, 20, 0,  10, 30, 0,  10, 20,
      0,  10, 30, 0,  10, 20, 0,  10, 30, 5,  // wall 9: 5 % 5 is one step too
  };
  NewGame();
  EXPECT_EQ(fake.random.draws, 30);
  // The fake source carries on with generated numbers when its script runs out, so the draw count
  // and the empty script are checked together.
  EXPECT_TRUE(fake.random.script.empty());
  std::set<std::pair<int, int>> expected = {
      {3, 39},  {3, 40},  {3, 0}, {3, 1}, {3, 2},          // wall 0
      {13, 5},  {14, 5},  {0, 5}, {1, 5}, {2, 5}, {3, 5},  // wall 1
      {10, 20}, {10, 21},                                  // even walls
      {10, 30}, {11, 30},                                  // odd walls
  };
  // Walls 2 to 9 fall on the same four squares, so ten walls leave just 5 + 6 + 2 + 2 = 15 marked.
  EXPECT_EQ(Walls(), expected);
  for (const auto& row : game.board)
    for (const auto& cell : row) ASSERT_EQ(cell.owner, kNoOwner);
}

TEST_F(NewGameTest, RandomWallsAreTenShortStraightRuns) {
  doorConfig.options = OPT_WALLS;
  for (unsigned seed = 1; seed <= 200; seed++) {
    SCOPED_TRACE(seed);
    fake.random.Seed(seed);
    fake.random.draws = 0;
    NewGame();
    EXPECT_EQ(fake.random.draws, 30);
    std::set<std::pair<int, int>> walls = Walls();
    // The shortest wall covers 2 squares and the longest 6, so ten walls that never overlap reach
    // 60 at most.
    EXPECT_GE(walls.size(), 2u);
    EXPECT_LE(walls.size(), 60u);
    // Every wall square lies in a run of at least two: it has a wall beside it, above or below.
    for (auto [r, c] : walls) {
      // Adding kCols - 1 steps back one column without a negative operand: from column 0 it gives
      // 40 % 41 = 40, the square across the edge.
      bool inRun = walls.count({r, (c + 1) % kCols}) || walls.count({r, (c + kCols - 1) % kCols}) ||
                   walls.count({(r + 1) % kRows, c}) || walls.count({(r + kRows - 1) % kRows, c});
      EXPECT_TRUE(inRun) << r << "," << c;
      EXPECT_EQ(game.board[r][c].flags, CELL_WALL);
    }
  }
}

class FindPlayerTest : public ::testing::Test {
 protected:
  // The fake platform is a member, so it is already built when this body starts the game.
  FindPlayerTest() {
    doorConfig.playsPerDay = 2;
    std::strcpy(doorConfig.gameParamLine, "5 3 4 7 150");
    NewGame();
  }

  FakePlatform fake;
};

TEST_F(FindPlayerTest, ANameFindsItsSlotWhateverTheCase) {
  ASSERT_TRUE(FindPlayer("Smith"));
  EXPECT_EQ(currentPlayer, 0);
  ASSERT_TRUE(FindPlayer("Jones"));
  EXPECT_EQ(currentPlayer, 1);
  ASSERT_TRUE(FindPlayer("SMITH"));
  EXPECT_EQ(currentPlayer, 0);
  EXPECT_EQ(game.header.playerCount, 2);
  // The slot keeps the spelling it was claimed with; the later call in capitals does not rewrite
  // it.
  EXPECT_STREQ(game.players[0].name, "Smith");
  const PlayerRecord& smith = game.players[0];
  EXPECT_EQ(smith.reserved, 0x4000);
  EXPECT_STREQ(smith.lastPlayed, "....");
  EXPECT_EQ(smith.reserve, 15);
  EXPECT_EQ(smith.playsLeft, 2);
  EXPECT_EQ(smith.feedings, 5);
  ASSERT_TRUE(FindPlayer("Smit"));  // a part of a name is another name
  EXPECT_EQ(currentPlayer, 2);
}

// The name has 38 characters and the slot keeps 31. The second search must match on the shortened
// form, or the same caller would take a second slot.
TEST_F(FindPlayerTest, ANameLongerThanASlotHoldsFindsItsSlotAgain) {
  const char* longName = "Bartholomew Montgomery-Fitzwilliam III";
  ASSERT_TRUE(FindPlayer(longName));
  EXPECT_EQ(std::strlen(game.players[0].name), 31u);
  ASSERT_TRUE(FindPlayer(longName));
  EXPECT_EQ(currentPlayer, 0);
  EXPECT_EQ(game.header.playerCount, 1);
}

TEST_F(FindPlayerTest, SlotsAreGivenInOrderAndTheTwentyEighthNameIsRefused) {
  for (int i = 0; i < kSlots; i++) {
    std::string name = "Player " + std::to_string(i);
    ASSERT_TRUE(FindPlayer(name.c_str()));
    ASSERT_EQ(currentPlayer, i);
  }
  // Slot 26 lies one past 'Z', and the next ASCII character is '['.
  EXPECT_EQ(PlayerLetter(currentPlayer), '[');
  EXPECT_EQ(game.header.playerCount, 27);
  fake.console.output.clear();

  EXPECT_FALSE(FindPlayer("Latecomer"));
  // A refusal must not leave the previous caller's slot selected.
  EXPECT_EQ(currentPlayer, kNoPlayer);
  EXPECT_EQ(game.header.playerCount, 27);
  const std::string& shown = fake.console.output;
  // Colour codes may stand between the two parts of the message, so they are searched for
  // separately and in order.
  std::size_t sorry = shown.find("SORRY!");
  ASSERT_NE(sorry, std::string::npos);
  EXPECT_NE(shown.find("\a The current game is full.  Please try again later.\n\r", sorry),
            std::string::npos);
  EXPECT_NE(fake.ReadFile(kLogFile).find("Game full"), std::string::npos);

  // A full game turns away new names but still admits a player who has a slot, again whatever the
  // case.
  ASSERT_TRUE(FindPlayer("player 26"));
  EXPECT_EQ(currentPlayer, 26);
}

TEST_F(FindPlayerTest, APlainCallerSeesTheRefusalWithoutColours) {
  for (int i = 0; i < kSlots; i++) FindPlayer(std::to_string(i).c_str());
  callerInfo.ansi = false;
  fake.console.output.clear();
  EXPECT_FALSE(FindPlayer("Latecomer"));
  EXPECT_EQ(fake.console.output, "SORRY!\a The current game is full.  Please try again later.\n\r");
}

struct RankCase {
  std::vector<int> totals;
  int leader;
};

// Ties go where the sort leaves them, not to the highest slot. In the twelve-player case the gap
// of 9 compares slot 2 (total 2) with slot 11 (total 1) and swaps them, so slot 2 ends last
// although slot 10 has the same total.
TEST(RankPlayers, LeaderIsTheLastSlotOfTheExactShellSort) {
  FakePlatform fake;
  const RankCase cases[] = {
      {{7}, 0},
      {{1, 2, 3}, 2},
      {{3, 2, 1}, 0},
      {{9, 5, 5, 9, 5, 1}, 0},  // not slot 3
      {{5, 5, 5, 5, 5, 5}, 5},
      {{2, 2, 1, 2, 1}, 1},
      {{2, 1, 2, 2, 2, 2, 1, 2, 1, 2, 2, 1}, 2},  // the gap of 9 moves slot 2 last
      {std::vector<int>(27, 4), 26},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.totals.size() << " players, leader " << c.leader);
    game.header.playerCount = static_cast<std::int16_t>(c.totals.size());
    for (std::size_t i = 0; i < c.totals.size(); i++)
      game.players[i].total = static_cast<std::int16_t>(c.totals[i]);
    std::int16_t order[kSlots];
    EXPECT_EQ(RankPlayers(order), c.leader);
    // Counting the slots shows that the order is a true permutation: a slot listed twice would
    // push another one out.
    std::multiset<int> slots(order, order + c.totals.size());
    EXPECT_EQ(slots.size(), c.totals.size());
    for (std::size_t i = 0; i < c.totals.size(); i++)
      EXPECT_EQ(slots.count(static_cast<int>(i)), 1u);
    for (std::size_t i = 1; i < c.totals.size(); i++)
      EXPECT_LE(game.players[order[i - 1]].total, game.players[order[i]].total);
  }
}

TEST(RankPlayers, AGameWithoutPlayersHasNoLeader) {
  FakePlatform fake;
  game.header.playerCount = 0;
  std::int16_t order[kSlots];
  // With nobody to rank there is no last entry to return, so the result is the marker for no
  // player.
  EXPECT_EQ(RankPlayers(order), kNoPlayer);
}

}  // namespace
}  // namespace kx::testing
