// The daily turn over many random boards and seeds: whatever the germs, marks and walls, the
// turn keeps the board and the player table in agreement and leaves only the walls marked.
#include <gtest/gtest.h>

#include <random>

#include "game/lifecycle.h"
#include "game/maintenance.h"
#include "game/state.h"
#include "platform/platform.h"
#include "session/config.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

constexpr std::uint16_t kDayMarks[] = {CELL_EATING, CELL_RADIATED, CELL_VACCINATED, CELL_FED};

// A walled board of `players` players whose germs cover about `fill` of it, with the day's marks
// scattered over occupied and empty squares alike.
void RandomBoard(std::mt19937& maker, int players, double fill) {
  doorConfig.options = OPT_WALLS;
  NewGame();
  game.header.playerCount = static_cast<std::int16_t>(players);
  game.header.turn = static_cast<std::int16_t>(maker() % 100);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (auto& row : game.board) {
    for (auto& cell : row) {
      if (cell.flags & CELL_WALL) continue;
      if (chance(maker) < fill) {
        cell.owner = static_cast<std::int16_t>(maker() % players);
        game.players[cell.owner].onboard++;
      }
      for (std::uint16_t mark : kDayMarks)
        if (chance(maker) < 0.15) cell.flags |= mark;
    }
  }
  for (int slot = 0; slot < players; slot++) {
    game.players[slot].reserve = static_cast<std::int16_t>(maker() % 16);
    game.players[slot].total = 0;
  }
}

TEST(MaintenanceProperty, BoardAndPlayerTableAgreeAfterEveryTurn) {
  FakePlatform fake;
  std::mt19937 maker(20240611);
  for (int round = 0; round < 300; round++) {
    int players = 1 + static_cast<int>(maker() % kSlots);
    double fill = (maker() % 100) / 100.0;
    fake.random.Seed(static_cast<unsigned>(maker()));
    RandomBoard(maker, players, fill);
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ", " << players << " players, fill " << fill);
    bool wall[kRows][kCols];
    for (int r = 0; r < kRows; r++)
      for (int c = 0; c < kCols; c++) wall[r][c] = game.board[r][c].flags & CELL_WALL;
    int turn = game.header.turn;

    DailyMaintenance();

    ASSERT_EQ(game.header.turn, turn + 1);
    int owned[kSlots] = {};
    for (int r = 0; r < kRows; r++) {
      for (int c = 0; c < kCols; c++) {
        const BoardCell& cell = game.board[r][c];
        ASSERT_EQ(cell.flags, wall[r][c] ? CELL_WALL : 0) << r << "," << c;
        ASSERT_GE(cell.owner, kNoOwner);
        ASSERT_LT(cell.owner, players);
        if (wall[r][c]) {
          ASSERT_EQ(cell.owner, kNoOwner);
        }
        if (cell.owner != kNoOwner) owned[cell.owner]++;
      }
    }
    for (int slot = 0; slot < players; slot++) {
      const PlayerRecord& player = game.players[slot];
      ASSERT_EQ(player.onboard, owned[slot]) << "slot " << slot;
      ASSERT_EQ(player.total, player.onboard + player.reserve) << "slot " << slot;
    }
  }
}

// The DOS generator, when it is the one in use, is drawn without its interface. From the same
// seed the turn must come out as it does through the interface (a scripted source with no script
// carries on as the DOS generator), and must leave the generator at the same place.
TEST(MaintenanceProperty, TheDosGeneratorDrawnDirectlyGivesTheSameTurn) {
  FakePlatform fake;
  platform::LcgRandom dos;
  std::mt19937 maker(19910611);
  for (int round = 0; round < 100; round++) {
    int players = 1 + static_cast<int>(maker() % kSlots);
    double fill = (maker() % 100) / 100.0;
    unsigned seed = static_cast<unsigned>(maker());
    RandomBoard(maker, players, fill);
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ", " << players << " players, fill " << fill);
    const GameState start = game;

    fake.random.Seed(seed);
    DailyMaintenance();
    const GameState throughInterface = game;

    game = start;
    dos.Seed(seed);
    platform::Sys().random = &dos;
    DailyMaintenance();
    platform::Sys().random = &fake.random;

    ASSERT_EQ(game.header.turn, throughInterface.header.turn);
    for (int r = 0; r < kRows; r++) {
      for (int c = 0; c < kCols; c++) {
        ASSERT_EQ(game.board[r][c].owner, throughInterface.board[r][c].owner) << r << "," << c;
        ASSERT_EQ(game.board[r][c].flags, throughInterface.board[r][c].flags) << r << "," << c;
      }
    }
    for (int slot = 0; slot < kSlots; slot++) {
      ASSERT_EQ(game.players[slot].onboard, throughInterface.players[slot].onboard) << slot;
      ASSERT_EQ(game.players[slot].total, throughInterface.players[slot].total) << slot;
    }
    ASSERT_EQ(dos.Next(), fake.random.Next());
  }
}

}  // namespace
}  // namespace kx::testing
