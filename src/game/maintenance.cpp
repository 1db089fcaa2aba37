// The daily turn of the board: every occupied square is assessed (crowding, vaccine, radiation
// death and mutation, its offspring count), the doomed germs are removed, the survivors place
// their offspring on neighbouring squares, and the day's marks are wiped.
#include "game/maintenance.h"

#include <cstdint>
#include <cstdio>

#include "game/state.h"
#include "platform/platform.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr std::int16_t kLogLimit = 4096;
constexpr int kSmallWindow = 3;  // a first window draw below this gives the usual size
constexpr int kWindowDraw = 7;   // window sizes 0 to 6
constexpr std::uint16_t kNoExpansion = CELL_EATING | CELL_RADIATED | CELL_VACCINATED;

// The number of offspring each square places in the expansion, filled by the assessment.
using OffspringCounts = std::int16_t[kRows][kCols];

int WrapRow(int row) {
  return ((row % kRows) + kRows) % kRows;
}
int WrapCol(int col) {
  return ((col % kCols) + kCols) % kCols;
}

// The players of the game, kept within the table whatever the stored count says.
int PlayerCount() {
  int count = game.header.playerCount;
  if (count < 0) return 0;
  return count > kSlots ? kSlots : count;
}

// An owner outside the table is taken for an empty square, so no count is kept for it.
bool HasGerm(const BoardCell& cell) {
  return cell.owner >= 0 && cell.owner < kSlots;
}

struct BlockCounts {
  int neighbours;  // N: occupied squares around the square
  int fed;         // F: fed squares in the 3 x 3 block, the square itself included
  int vaccinated;  // V: vaccinated squares in the same block
};

BlockCounts CountBlock(int row, int col) {
  BlockCounts counts{0, 0, 0};
  for (int dr = -1; dr <= 1; dr++) {
    for (int dc = -1; dc <= 1; dc++) {
      const BoardCell& cell = game.board[WrapRow(row + dr)][WrapCol(col + dc)];
      if ((dr != 0 || dc != 0) && HasGerm(cell)) counts.neighbours++;
      if (cell.flags & CELL_FED) counts.fed++;
      if (cell.flags & CELL_VACCINATED) counts.vaccinated++;
    }
  }
  return counts;
}

// One or two draws: size 3 for a first draw below 3, else the size a second draw gives.
int DrawWindowSize() {
  if (platform::Draw(kWindowDraw) < kSmallWindow) return kSmallWindow;
  return platform::Draw(kWindowDraw);
}

// Radiated squares in the 2w x 2w window reaching w squares up and left, w - 1 down and right.
int CountRadiated(int row, int col, int size) {
  int count = 0;
  for (int dr = -size; dr < size; dr++)
    for (int dc = -size; dc < size; dc++)
      if (game.board[WrapRow(row + dr)][WrapCol(col + dc)].flags & CELL_RADIATED) count++;
  return count;
}

int VaccineChance(int vaccinated) {
  if (vaccinated == 1) return 75;
  if (vaccinated == 2) return 98;
  return 101;
}

// Hands the germ to another player drawn at random; needs at least two players.
void Mutate(BoardCell& cell, int players) {
  game.players[cell.owner].onboard--;
  int newOwner;
  do newOwner = platform::Draw(players);
  while (newOwner == cell.owner);
  cell.owner = static_cast<std::int16_t>(newOwner);
  game.players[newOwner].onboard++;
}

void RadiationTest(BoardCell& cell, int radiated, int players) {
  if (platform::Draw(100) < 5 * radiated || players < 2) {
    cell.flags |= CELL_DOOMED;
    return;
  }
  if (platform::Draw(100) > 25 + 5 * radiated) Mutate(cell, players);
}

// The draws of one occupied square, in order: window, offspring, vaccine, radiation, mutation.
void AssessSquare(int row, int col, int players, OffspringCounts& offspring) {
  BoardCell& cell = game.board[row][col];
  BlockCounts block = CountBlock(row, col);
  int radiated = CountRadiated(row, col, DrawWindowSize());
  offspring[row][col] = platform::Draw(100) * block.fed > 50 ? 2 : 1;
  int tolerance = 4 + (block.fed < 2 ? block.fed : 2);
  if (block.neighbours > tolerance) cell.flags |= CELL_DOOMED;
  if (block.vaccinated >= 1 && platform::Draw(100) < VaccineChance(block.vaccinated))
    cell.flags |= CELL_DOOMED;
  if (radiated >= 1) RadiationTest(cell, radiated, players);
}

void Assess(OffspringCounts& offspring) {
  int players = PlayerCount();
  for (int row = 0; row < kRows; row++) {
    for (int col = 0; col < kCols; col++) {
      offspring[row][col] = 0;
      if (HasGerm(game.board[row][col])) AssessSquare(row, col, players, offspring);
    }
  }
}

void Reap() {
  for (auto& row : game.board) {
    for (auto& cell : row) {
      if (!(cell.flags & CELL_DOOMED) || !HasGerm(cell)) continue;
      game.players[cell.owner].onboard--;
      cell.flags &= static_cast<std::uint16_t>(~CELL_DOOMED);
      cell.owner = kNoOwner;
    }
  }
}

// False when all eight neighbours are walls: such a square has nowhere to place offspring.
bool HasOpenNeighbour(int row, int col) {
  for (int dr = -1; dr <= 1; dr++)
    for (int dc = -1; dc <= 1; dc++)
      if ((dr != 0 || dc != 0) &&
          !(game.board[WrapRow(row + dr)][WrapCol(col + dc)].flags & CELL_WALL))
        return true;
  return false;
}

// Each offspring lands on a neighbour drawn at random (row, then column; the square itself and
// walls are drawn again) and takes it, whoever held it.
void PlaceOffspring(int row, int col, int count) {
  if (count > 0 && !HasOpenNeighbour(row, col)) return;
  int owner = game.board[row][col].owner;
  while (count > 0) {
    int targetRow = WrapRow(row - 1 + platform::Draw(3));
    int targetCol = WrapCol(col - 1 + platform::Draw(3));
    if (targetRow == row && targetCol == col) continue;
    BoardCell& target = game.board[targetRow][targetCol];
    if (target.flags & CELL_WALL) continue;
    if (HasGerm(target)) game.players[target.owner].onboard--;
    game.players[owner].onboard++;
    target.owner = static_cast<std::int16_t>(owner);
    count--;
  }
}

// Counts belong to squares: whoever holds a square when the scan reaches it places its offspring.
void Expand(const OffspringCounts& offspring) {
  for (int row = 0; row < kRows; row++) {
    for (int col = 0; col < kCols; col++) {
      const BoardCell& cell = game.board[row][col];
      if (HasGerm(cell) && !(cell.flags & kNoExpansion))
        PlaceOffspring(row, col, offspring[row][col]);
    }
  }
}

void CleanUp() {
  for (auto& row : game.board)
    for (auto& cell : row) cell.flags &= CELL_WALL;
}

void SetTotals() {
  for (int slot = 0; slot < PlayerCount(); slot++) {
    PlayerRecord& player = game.players[slot];
    player.total = static_cast<std::int16_t>(player.onboard + player.reserve);
  }
}

void Announce() {
  ShowActivity("Maintenance", nullptr);
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message,
                "\n\r\n\r\x1b[1;31mPerforming daily maintenance for TURN %d...\n\r",
                game.header.turn);
  game.header.turn = static_cast<std::int16_t>(game.header.turn + 1);
  OUTPT(message);
  AnsiCyan();
  OUTPT("Overcrowding, ");
  AnsiMagenta();
  OUTPT("Vaccines, ");
  AnsiGreen();
  OUTPT("Radiation");
  AnsiNormal();
  OUTPT("...\n\r");
}

}  // namespace

void DailyMaintenance() {
  OffspringCounts offspring;
  Announce();
  Assess(offspring);
  AnsiRed();
  OUTPT("The Grim Reaper comes...\n\r");
  Reap();
  AnsiCyan();
  OUTPT("Expanding population...\n\r");
  Expand(offspring);
  AnsiYellow();
  OUTPT("Clean up the remains...\n\r");
  CleanUp();
  SetTotals();
  AnsiNormal();
  TRIM(kLogFile, kLogLimit);
}

}  // namespace kx
