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
constexpr int kWindowReach = kWindowDraw - 1;  // the largest window reaches six squares
constexpr std::uint16_t kNoExpansion = CELL_EATING | CELL_RADIATED | CELL_VACCINATED;

// The number of offspring each square places in the expansion, filled by the assessment.
using OffspringCounts = std::int16_t[kRows][kCols];

// Radiated squares counted over the board extended as it wraps by the largest window's reach on
// every side: Before(r, c) is the number in rows -6 ... r - 1 and columns -6 ... c - 1, so any
// window is four look-ups. No radiation mark changes while the germs are assessed, so the
// counts are taken once, before the scan.
struct RadiationCounts {
  static constexpr int kHeight = kWindowReach + kRows + kWindowReach;
  static constexpr int kWidth = kWindowReach + kCols + kWindowReach;
  std::int16_t before[kHeight + 1][kWidth + 1];
  int Before(int row, int col) const { return before[kWindowReach + row][kWindowReach + col]; }
};

// What the turn works with besides the game state.
struct Turn {
  platform::Drawer draw;  // the generator, taken once for all the turn's draws
  int players;
  RadiationCounts radiation;
  OffspringCounts offspring;
};

// A row or column less than a board's length off the board, brought back onto it the way the
// board wraps; every look-up of the turn stays that close (the largest window reaches six).
int WrapRow(int row) {
  if (row < 0) return row + kRows;
  return row >= kRows ? row - kRows : row;
}
int WrapCol(int col) {
  if (col < 0) return col + kCols;
  return col >= kCols ? col - kCols : col;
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
int DrawWindowSize(platform::Drawer& draw) {
  if (draw(kWindowDraw) < kSmallWindow) return kSmallWindow;
  return draw(kWindowDraw);
}

// Counts along each row of the board first (alongRow[r][i] for the columns -6 ... i - 7), then
// adds them up down the extended board a whole row at a time.
void CountRadiation(RadiationCounts& counts) {
  std::int16_t alongRow[kRows][RadiationCounts::kWidth + 1];
  for (int row = 0; row < kRows; row++) {
    alongRow[row][0] = 0;
    for (int col = -kWindowReach; col < kCols + kWindowReach; col++) {
      int radiated = game.board[row][WrapCol(col)].flags & CELL_RADIATED ? 1 : 0;
      alongRow[row][kWindowReach + col + 1] =
          static_cast<std::int16_t>(alongRow[row][kWindowReach + col] + radiated);
    }
  }
  for (auto& entry : counts.before[0]) entry = 0;
  for (int row = -kWindowReach; row < kRows + kWindowReach; row++) {
    const auto& above = counts.before[kWindowReach + row];
    auto& below = counts.before[kWindowReach + row + 1];
    for (int i = 0; i <= RadiationCounts::kWidth; i++)
      below[i] = static_cast<std::int16_t>(above[i] + alongRow[WrapRow(row)][i]);
  }
}

// Radiated squares in the 2w x 2w window reaching w squares up and left, w - 1 down and right:
// those above and left of its far corner, less those above it and those left of it, plus those
// above and left of it that both took away.
int CountRadiated(const RadiationCounts& counts, int row, int col, int size) {
  int top = row - size, bottom = row + size, left = col - size, right = col + size;
  return counts.Before(bottom, right) - counts.Before(top, right) - counts.Before(bottom, left) +
         counts.Before(top, left);
}

int VaccineChance(int vaccinated) {
  if (vaccinated == 1) return 75;
  if (vaccinated == 2) return 98;
  return 101;
}

// Hands the germ to another player drawn at random; needs at least two players.
void Mutate(BoardCell& cell, int players, platform::Drawer& draw) {
  game.players[cell.owner].onboard--;
  int newOwner;
  do newOwner = draw(players);
  while (newOwner == cell.owner);
  cell.owner = static_cast<std::int16_t>(newOwner);
  game.players[newOwner].onboard++;
}

void RadiationTest(BoardCell& cell, int radiated, int players, platform::Drawer& draw) {
  if (draw(100) < 5 * radiated || players < 2) {
    cell.flags |= CELL_DOOMED;
    return;
  }
  if (draw(100) > 25 + 5 * radiated) Mutate(cell, players, draw);
}

// The draws of one occupied square, in order: window, offspring, vaccine, radiation, mutation.
void AssessSquare(Turn& turn, int row, int col) {
  BoardCell& cell = game.board[row][col];
  platform::Drawer& draw = turn.draw;
  BlockCounts block = CountBlock(row, col);
  int radiated = CountRadiated(turn.radiation, row, col, DrawWindowSize(draw));
  turn.offspring[row][col] = draw(100) * block.fed > 50 ? 2 : 1;
  int tolerance = 4 + (block.fed < 2 ? block.fed : 2);
  if (block.neighbours > tolerance) cell.flags |= CELL_DOOMED;
  if (block.vaccinated >= 1 && draw(100) < VaccineChance(block.vaccinated))
    cell.flags |= CELL_DOOMED;
  if (radiated >= 1) RadiationTest(cell, radiated, turn.players, draw);
}

void Assess(Turn& turn) {
  CountRadiation(turn.radiation);
  for (int row = 0; row < kRows; row++) {
    for (int col = 0; col < kCols; col++) {
      turn.offspring[row][col] = 0;
      if (HasGerm(game.board[row][col])) AssessSquare(turn, row, col);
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
void PlaceOffspring(int row, int col, int count, platform::Drawer& draw) {
  if (count > 0 && !HasOpenNeighbour(row, col)) return;
  int owner = game.board[row][col].owner;
  while (count > 0) {
    int targetRow = WrapRow(row - 1 + draw(3));
    int targetCol = WrapCol(col - 1 + draw(3));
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
void Expand(Turn& turn) {
  for (int row = 0; row < kRows; row++) {
    for (int col = 0; col < kCols; col++) {
      const BoardCell& cell = game.board[row][col];
      if (HasGerm(cell) && !(cell.flags & kNoExpansion))
        PlaceOffspring(row, col, turn.offspring[row][col], turn.draw);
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
  Turn turn;
  turn.players = PlayerCount();
  Announce();
  Assess(turn);
  AnsiRed();
  OUTPT("The Grim Reaper comes...\n\r");
  Reap();
  AnsiCyan();
  OUTPT("Expanding population...\n\r");
  Expand(turn);
  AnsiYellow();
  OUTPT("Clean up the remains...\n\r");
  CleanUp();
  SetTotals();
  AnsiNormal();
  TRIM(kLogFile, kLogLimit);
}

}  // namespace kx
