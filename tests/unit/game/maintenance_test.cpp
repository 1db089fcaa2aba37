// The daily turn of the board, driven draw by draw with a scripted random source on small
// crafted boards: crowding, vaccines, the radiation window, death and mutation, offspring and
// where they land, the clean-up and the totals.
#include "game/maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "timekeeping/event_log.h"

namespace kx::testing {
namespace {

struct Square {
  int row;
  int col;
};

class MaintenanceTest : public ::testing::Test {
 protected:
  MaintenanceTest() { Reset(); }

  // An empty board without walls, two players without germs, and no draws made yet.
  void Reset() {
    for (auto& row : game.board)
      for (auto& cell : row) cell = BoardCell{0, kNoOwner};
    for (auto& player : game.players) player = PlayerRecord{};
    game.header.playerCount = 2;
    fake.random.script.clear();
    fake.random.draws = 0;
  }

  void Germ(int row, int col, int slot, std::uint16_t flags = 0) {
    game.board[row][col] = BoardCell{flags, static_cast<std::int16_t>(slot)};
    game.players[slot].onboard++;
  }
  void Mark(int row, int col, std::uint16_t flags) { game.board[row][col].flags |= flags; }
  void Wall(int row, int col) { game.board[row][col] = BoardCell{CELL_WALL, kNoOwner}; }
  void Script(const std::vector<int>& values) {
    fake.random.script.assign(values.begin(), values.end());
  }
  // Runs the turn and checks that it made exactly the scripted draws.
  void RunScripted() {
    std::size_t scripted = fake.random.script.size();
    DailyMaintenance();
    EXPECT_EQ(fake.random.draws, static_cast<int>(scripted));
    EXPECT_TRUE(fake.random.script.empty());
  }
  int OwnerAt(int row, int col) const { return game.board[row][col].owner; }

  FakePlatform fake;
};

// An occupied square that meets no mark costs two draws: a window of size 3 (first draw below
// 3) and an offspring draw of 0 (one offspring).
const std::vector<int> kQuietSquare = {0, 0};

std::vector<int> Repeat(const std::vector<int>& draws, int times) {
  std::vector<int> all;
  for (int i = 0; i < times; i++) all.insert(all.end(), draws.begin(), draws.end());
  return all;
}

TEST_F(MaintenanceTest, AnnouncesTheTurnAndEachPhaseInOrder) {
  game.header.turn = 4;
  callerInfo.ansi = false;
  DailyMaintenance();
  EXPECT_EQ(game.header.turn, 5);
  EXPECT_EQ(fake.random.draws, 0);
  EXPECT_EQ(fake.console.output,
            "\n\r\n\r\x1b[1;31mPerforming daily maintenance for TURN 4...\n\r"
            "Overcrowding, Vaccines, Radiation...\n\r"
            "The Grim Reaper comes...\n\r"
            "Expanding population...\n\r"
            "Clean up the remains...\n\r");
}

TEST_F(MaintenanceTest, ColoursEachPhaseForAnAnsiCaller) {
  callerInfo.ansi = true;
  DailyMaintenance();
  EXPECT_EQ(fake.console.output,
            "\n\r\n\r\x1b[1;31mPerforming daily maintenance for TURN 0...\n\r"
            "\x1b[1;36mOvercrowding, \x1b[1;35mVaccines, \x1b[1;32mRadiation\x1b[0;1m...\n\r"
            "\x1b[1;31mThe Grim Reaper comes...\n\r"
            "\x1b[1;36mExpanding population...\n\r"
            "\x1b[1;33mClean up the remains...\n\r"
            "\x1b[0;1m");
}

// The neighbours of (0, 0), all across an edge of the board.
const Square kCornerNeighbours[8] = {{14, 40}, {14, 0}, {14, 1}, {0, 40},
                                     {0, 1},   {1, 40}, {1, 0},  {1, 1}};

struct CrowdCase {
  int neighbours;
  int fedSquares;  // the first on the square itself, then on its neighbours
  bool doomed;
};

TEST_F(MaintenanceTest, CrowdingToleranceGrowsWithFedSquaresUpToTwo) {
  const CrowdCase cases[] = {
      {4, 0, false}, {5, 0, true}, {5, 1, false}, {6, 1, true},
      {6, 2, false}, {7, 2, true}, {8, 3, true},
  };
  for (const CrowdCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.neighbours << " neighbours, " << c.fedSquares << " fed");
    Reset();
    // Eating germs do not multiply, so only the assessment draws.
    Germ(0, 0, 0, CELL_EATING);
    for (int i = 0; i < c.neighbours; i++)
      Germ(kCornerNeighbours[i].row, kCornerNeighbours[i].col, 1, CELL_EATING);
    if (c.fedSquares > 0) Mark(0, 0, CELL_FED);
    for (int i = 1; i < c.fedSquares; i++)
      Mark(kCornerNeighbours[i].row, kCornerNeighbours[i].col, CELL_FED);
    Script(Repeat(kQuietSquare, c.neighbours + 1));
    RunScripted();
    EXPECT_EQ(OwnerAt(0, 0), c.doomed ? kNoOwner : 0);
    EXPECT_EQ(game.players[0].onboard, c.doomed ? 0 : 1);
  }
}

struct VaccineCase {
  std::vector<Square> vaccinated;
  int draw;
  bool doomed;
};

TEST_F(MaintenanceTest, VaccinatedSquaresInTheBlockKillWithRisingChance) {
  const VaccineCase cases[] = {
      {{{5, 10}}, 74, true},
      {{{5, 10}}, 75, false},
      {{{4, 9}}, 74, true},
      {{{4, 9}}, 75, false},  // an empty vaccinated square counts
      {{{4, 9}, {6, 11}}, 97, true},
      {{{4, 9}, {6, 11}}, 98, false},
      {{{4, 9}, {6, 11}, {5, 9}}, 99, true},
      {{{4, 9}, {6, 11}, {5, 9}, {4, 11}}, 99, true},
  };
  for (const VaccineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vaccinated.size() << " vaccinated, draw " << c.draw);
    Reset();
    Germ(5, 10, 0, CELL_EATING);
    for (const Square& s : c.vaccinated) Mark(s.row, s.col, CELL_VACCINATED);
    Script({0, 0, c.draw});
    RunScripted();
    EXPECT_EQ(OwnerAt(5, 10), c.doomed ? kNoOwner : 0);
  }
}

TEST_F(MaintenanceTest, AVaccinatedSquareOutsideTheBlockCostsNoDraw) {
  Germ(5, 10, 0, CELL_EATING);
  Mark(3, 10, CELL_VACCINATED);
  Mark(5, 12, CELL_VACCINATED);
  Script(kQuietSquare);
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), 0);
}

struct WindowCase {
  std::vector<int> sizeDraws;
  Square radiated;
  bool counted;
};

// A germ at row 5, column 10 survives radiation (death draw 99) and does not mutate (draw 0),
// so a radiated square in its window shows as those two extra draws.
TEST_F(MaintenanceTest, RadiationWindowReachesFurtherUpAndLeftThanDownAndRight) {
  const WindowCase cases[] = {
      {{0}, {2, 7}, true},      {{2}, {7, 12}, true},     {{0}, {8, 10}, false},
      {{0}, {5, 13}, false},    {{0}, {1, 10}, false},    {{0}, {5, 6}, false},
      {{3, 3}, {2, 7}, true},   {{10, 3}, {7, 12}, true}, {{3, 0}, {5, 10}, false},
      {{3, 1}, {5, 10}, true},  {{3, 1}, {4, 9}, true},   {{3, 1}, {6, 10}, false},
      {{3, 1}, {5, 11}, false}, {{6, 6}, {14, 4}, true},  {{6, 6}, {11, 15}, false},
      {{5, 6}, {10, 15}, true}, {{4, 5}, {0, 5}, true},   {{4, 5}, {10, 10}, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "window draws " << c.sizeDraws[0] << ", square "
                                      << c.radiated.row << "," << c.radiated.col);
    Reset();
    Germ(5, 10, 0, CELL_EATING);
    Mark(c.radiated.row, c.radiated.col, CELL_RADIATED);
    std::vector<int> script = c.sizeDraws;
    script.push_back(0);  // offspring
    if (c.counted) script.insert(script.end(), {99, 0});
    Script(script);
    RunScripted();
    EXPECT_EQ(OwnerAt(5, 10), 0);
  }
}

struct WrappedWindowCase {
  Square germ;
  std::vector<int> sizeDraws;
  std::vector<Square> radiated;  // inside the window and just outside it
  int counted;
};

// Windows of germs by a corner reach across both edges of the board. The death draw pins R: a
// draw of 5R - 1 kills, one of 5R does not (and is followed by a mutation draw of 0).
TEST_F(MaintenanceTest, RadiationWindowsWrapAcrossBothEdges) {
  const WrappedWindowCase cases[] = {
      // Size 6 at (14, 40): rows 8 ... 14 and 0 ... 4, columns 34 ... 40 and 0 ... 4.
      {{14, 40}, {3, 6}, {{4, 4}, {8, 34}, {0, 0}, {14, 40}, {5, 4}, {4, 5}, {7, 34}, {8, 33}}, 4},
      // Size 6 at (0, 0): rows 9 ... 14 and 0 ... 5, columns 35 ... 40 and 0 ... 5.
      {{0, 0}, {3, 6}, {{9, 35}, {5, 5}, {9, 5}, {5, 35}, {8, 35}, {9, 34}, {6, 5}, {5, 6}}, 4},
      // Size 1 at (0, 0): rows 14 and 0, columns 40 and 0.
      {{0, 0}, {3, 1}, {{14, 40}, {14, 0}, {0, 40}, {1, 0}, {0, 1}, {13, 40}, {14, 39}}, 3},
  };
  for (const WrappedWindowCase& c : cases) {
    for (int deathDraw : {5 * c.counted - 1, 5 * c.counted}) {
      SCOPED_TRACE(::testing::Message() << "germ " << c.germ.row << "," << c.germ.col << ", size "
                                        << c.sizeDraws.back() << ", death draw " << deathDraw);
      Reset();
      Germ(c.germ.row, c.germ.col, 0, CELL_EATING);
      for (Square s : c.radiated) Mark(s.row, s.col, CELL_RADIATED);
      bool dies = deathDraw < 5 * c.counted;
      std::vector<int> script = c.sizeDraws;
      script.insert(script.end(), {0, deathDraw});
      if (!dies) script.push_back(0);
      Script(script);
      RunScripted();
      EXPECT_EQ(OwnerAt(c.germ.row, c.germ.col), dies ? kNoOwner : 0);
    }
  }
}

// Four radiated corners of the size 3 window at (5, 10) and six squares just outside it: R is 4,
// so a death draw of 19 kills and one of 20 does not.
TEST_F(MaintenanceTest, RadiationDeathChanceIsFivePercentPerRadiatedSquare) {
  for (int deathDraw : {19, 20}) {
    SCOPED_TRACE(deathDraw);
    Reset();
    Germ(5, 10, 0, CELL_EATING);
    for (Square s : {Square{2, 7},
                     {2, 12},
                     {7, 7},
                     {7, 12},
                     {1, 7},
                     {8, 12},
                     {2, 6},
                     {7, 13},
                     {1, 6},
                     {8, 13}})
      Mark(s.row, s.col, CELL_RADIATED);
    if (deathDraw == 19)
      Script({0, 0, 19});
    else
      Script({0, 0, 20, 0});
    RunScripted();
    EXPECT_EQ(OwnerAt(5, 10), deathDraw == 19 ? kNoOwner : 0);
  }
}

TEST_F(MaintenanceTest, WithOnePlayerRadiationAlwaysKillsWithoutAMutationDraw) {
  game.header.playerCount = 1;
  Germ(5, 10, 0, CELL_RADIATED);
  game.players[0].reserve = 3;
  Script({0, 0, 99});
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), kNoOwner);
  EXPECT_EQ(game.players[0].onboard, 0);
  EXPECT_EQ(game.players[0].total, 3);
}

TEST_F(MaintenanceTest, MutationHandsTheGermToAnotherSlotDrawnUntilItDiffers) {
  game.header.playerCount = 3;
  Germ(5, 10, 1, CELL_RADIATED);
  // Window, offspring, death (survives), mutation (31 > 25 + 5), new owner 1 (the same: drawn
  // again), new owner 2, a player without germs.
  Script({0, 0, 99, 31, 1, 2});
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), 2);
  EXPECT_EQ(game.players[1].onboard, 0);
  EXPECT_EQ(game.players[2].onboard, 1);
  EXPECT_EQ(game.players[2].total, 1);
}

TEST_F(MaintenanceTest, MutationNeedsADrawAboveTwentyFivePlusFivePerRadiatedSquare) {
  game.header.playerCount = 3;
  Germ(5, 10, 1, CELL_RADIATED);
  Script({0, 0, 99, 30});
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), 1);
}

TEST_F(MaintenanceTest, ADoomedGermStillMutatesAndItsNewOwnerLosesIt) {
  game.header.playerCount = 2;
  Germ(5, 10, 0, CELL_RADIATED | CELL_VACCINATED);
  // Window, offspring, vaccine (dies), radiation death (survives), mutation, new owner 1.
  Script({0, 0, 0, 99, 99, 1});
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), kNoOwner);
  EXPECT_EQ(game.players[0].onboard, 0);
  EXPECT_EQ(game.players[1].onboard, 0);
}

TEST_F(MaintenanceTest, OffspringFromTheCornerWrapIntoRowFourteenAndColumnForty) {
  game.header.playerCount = 1;
  Germ(0, 0, 0);
  game.players[0].reserve = 4;
  Script({0, 0, 0, 0});
  RunScripted();
  EXPECT_EQ(OwnerAt(0, 0), 0);
  EXPECT_EQ(OwnerAt(14, 40), 0);
  EXPECT_EQ(game.players[0].onboard, 2);
  EXPECT_EQ(game.players[0].total, 6);
}

TEST_F(MaintenanceTest, TargetsOnTheSquareItselfOrOnAWallAreDrawnAgain) {
  Germ(5, 10, 0);
  Wall(4, 9);
  // Assessment, then the target draws (row, column): itself, the wall, then (6, 11).
  Script({0, 0, 1, 1, 0, 0, 2, 2});
  RunScripted();
  EXPECT_EQ(OwnerAt(6, 11), 0);
  EXPECT_EQ(OwnerAt(4, 9), kNoOwner);
  EXPECT_EQ(game.board[4][9].flags, CELL_WALL);
}

struct OffspringCase {
  int fedSquares;
  int draw;
  int offspring;
};

TEST_F(MaintenanceTest, FeedingDoublesTheOffspringWhenTheDrawTimesFedPassesFifty) {
  const OffspringCase cases[] = {
      {0, 99, 1}, {1, 50, 1}, {1, 51, 2}, {2, 25, 1}, {2, 26, 2},
  };
  for (const OffspringCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fedSquares << " fed, draw " << c.draw);
    Reset();
    Germ(5, 10, 0, c.fedSquares > 0 ? CELL_FED : 0);
    if (c.fedSquares > 1) Mark(4, 10, CELL_FED);
    // Both offspring targets are scripted; a single offspring leaves the second unused.
    Script({0, c.draw, 0, 0, 2, 2});
    DailyMaintenance();
    EXPECT_EQ(fake.random.draws, c.offspring == 2 ? 6 : 4);
    EXPECT_EQ(OwnerAt(4, 9), 0);
    EXPECT_EQ(OwnerAt(6, 11), c.offspring == 2 ? 0 : kNoOwner);
  }
}

struct MarkCase {
  std::uint16_t flag;
  std::vector<int> assessment;
  bool multiplies;
};

TEST_F(MaintenanceTest, EatingRadiatedAndVaccinatedGermsDoNotMultiplyButFedOnesDo) {
  const MarkCase cases[] = {
      {0, {0, 0}, true},
      {CELL_FED, {0, 0}, true},
      {CELL_EATING, {0, 0}, false},
      {CELL_VACCINATED, {0, 0, 99}, false},   // survives the vaccine
      {CELL_RADIATED, {0, 0, 99, 0}, false},  // survives, does not mutate
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.flag);
    Reset();
    Germ(5, 10, 0, c.flag);
    std::vector<int> script = c.assessment;
    script.insert(script.end(), {2, 2});
    Script(script);
    DailyMaintenance();
    EXPECT_EQ(OwnerAt(5, 10), 0);
    EXPECT_EQ(OwnerAt(6, 11), c.multiplies ? 0 : kNoOwner);
    EXPECT_EQ(fake.random.script.size(), c.multiplies ? 0u : 2u);
  }
}

// Slot 0 at (5, 10) takes slot 1's germ at (5, 11) before the scan reaches it; that square then
// places the two offspring its old germ was given (fed, draw 99) for slot 0.
TEST_F(MaintenanceTest, ACapturedSquareExpandsForItsNewOwnerWithTheOldCount) {
  Germ(5, 10, 0);
  Germ(5, 11, 1, CELL_FED);
  Script({
      0, 0,       // (5, 10): window, one offspring (draw 0)
      0, 99,      // (5, 11): window, two offspring
      1, 2,       // (5, 10) places on (5, 11)
      1, 2, 2, 2  // (5, 11), now slot 0's, places on (5, 12) and (6, 12)
  });
  RunScripted();
  for (Square s : {Square{5, 10}, {5, 11}, {5, 12}, {6, 12}}) EXPECT_EQ(OwnerAt(s.row, s.col), 0);
  EXPECT_EQ(game.players[0].onboard, 4);
  EXPECT_EQ(game.players[1].onboard, 0);
  EXPECT_EQ(game.players[1].total, 0);
}

// Slot 1's germ at (5, 11) dies of the vaccine on (4, 12); slot 0 refills the square, which
// then places the offspring the dead germ was given.
TEST_F(MaintenanceTest, ASquareEmptiedByTheReaperAndRefilledExpandsWithItsCount) {
  Germ(5, 10, 0);
  Germ(5, 11, 1);
  Mark(4, 12, CELL_VACCINATED);
  Script({0, 0,     // (5, 10)
          0, 0, 0,  // (5, 11): window, one offspring, vaccine kills
          1, 2,     // (5, 10) places on (5, 11)
          1, 2});   // (5, 11), now slot 0's, places on (5, 12)
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 12), 0);
  EXPECT_EQ(game.players[0].onboard, 3);
  EXPECT_EQ(game.players[1].onboard, 0);
}

TEST_F(MaintenanceTest, AnOffspringOnItsOwnersGermIsLost) {
  game.header.playerCount = 1;
  Germ(5, 10, 0, CELL_EATING);
  Germ(5, 11, 0);
  Script({0, 0, 0, 0, 1, 0});  // (5, 11) places on (5, 10)
  RunScripted();
  EXPECT_EQ(game.players[0].onboard, 2);
}

TEST_F(MaintenanceTest, ASquareWalledInOnAllSidesGivesUpItsOffspring) {
  Germ(5, 10, 0, CELL_FED);
  for (int dr = -1; dr <= 1; dr++)
    for (int dc = -1; dc <= 1; dc++)
      if (dr != 0 || dc != 0) Wall(5 + dr, 10 + dc);
  Script({0, 99});  // two offspring, no target draw
  RunScripted();
  EXPECT_EQ(OwnerAt(5, 10), 0);
  EXPECT_EQ(game.players[0].onboard, 1);
}

TEST_F(MaintenanceTest, ASquareWithOneOpenNeighbourKeepsDrawingUntilItFindsIt) {
  Germ(0, 0, 0);
  for (Square s : kCornerNeighbours)
    if (s.row != 1 || s.col != 1) Wall(s.row, s.col);
  Script({0, 0, 0, 0, 1, 1, 2, 0, 2, 2});  // a wall, itself, a wall, then (1, 1)
  RunScripted();
  EXPECT_EQ(OwnerAt(1, 1), 0);
}

TEST_F(MaintenanceTest, CleanUpLeavesOnlyWallsAndReapsALeftoverDoomMark) {
  Germ(3, 3, 0, CELL_DOOMED | CELL_EATING);  // left by a maintenance cut short
  Mark(7, 7, CELL_FED | CELL_VACCINATED | CELL_RADIATED | CELL_EATING | CELL_DOOMED);
  Wall(9, 9);
  game.players[0].reserve = 2;
  game.players[0].total = 99;
  Script(kQuietSquare);
  RunScripted();
  EXPECT_EQ(OwnerAt(3, 3), kNoOwner);
  EXPECT_EQ(game.board[3][3].flags, 0);
  EXPECT_EQ(game.board[7][7].flags, 0);
  EXPECT_EQ(game.board[9][9].flags, CELL_WALL);
  EXPECT_EQ(game.players[0].onboard, 0);
  EXPECT_EQ(game.players[0].total, 2);
}

TEST_F(MaintenanceTest, TrimsTheEventLogToItsLimit) {
  LogCreated("Test");
  std::string line(60, 'x');
  for (int i = 0; i < 100; i++) LogEvent(line.c_str());
  std::size_t before = fake.ReadFile(kLogFile).size();
  ASSERT_GT(before, 4096u);
  DailyMaintenance();
  std::string after = fake.ReadFile(kLogFile);
  EXPECT_LT(after.size(), before);
  EXPECT_EQ(after.rfind("File Truncated:", 0), 0u);
}

}  // namespace
}  // namespace kx::testing
