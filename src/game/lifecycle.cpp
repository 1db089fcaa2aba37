// New games, player admission and ranking: the parameter line and its ranges, the empty board
// with its ten walls, the fresh player slots, a caller's slot, and the Shell sort that finds the
// leader.
#include "game/lifecycle.h"

#include <cstdlib>
#include <cstring>

#include "game/state.h"
#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "session/config.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr int kWallLengthDraw = 5;  // a wall's length is draw(5) + 1 steps past its first square
// The gaps must fall and end in 1: the last pass is then a plain insertion sort over the whole
// list, which is what guarantees the order.
constexpr int kShellGaps[] = {9, 5, 3, 1};

// An out-of-range value falls back to the default instead of the nearest limit, so 1000 gives 2,
// not 999.
std::int16_t ResourceInRange(long value) {
  return value >= 0 && value <= kResourceMost ? static_cast<std::int16_t>(value) : kResourceDefault;
}

// A threshold above the range also drops to the least value: 250 becomes 100, not 200.
std::int16_t ThresholdInRange(long value) {
  return value >= kThresholdLeast && value <= kThresholdMost ? static_cast<std::int16_t>(value)
                                                             : kThresholdLeast;
}

// Clamps before narrowing, so that a number too large for the header's 16-bit fields cannot wrap
// to one of the other sign.
std::int16_t ToInt16(long value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<std::int16_t>(value);
}

// Reads up to kGameParamCount decimal numbers from the start of the line and stops at the first
// text that is not one. Returns how many were read.
int ReadNumbers(const char* line, long* numbers) {
  int count = 0;
  const char* at = line;
  while (at && count < kGameParamCount) {
    char* end = nullptr;
    long value = std::strtol(at, &end, 10);
    // strtol leaves `end` at its start when it finds no number, which covers both the end of the
    // line and stray text such as a comma. Entries not reached keep the values the caller put
    // there.
    if (end == at) break;
    numbers[count++] = value;
    at = end;
  }
  return count;
}

// The slots in use, kept within the table whatever the stored count says.
int UsedSlots() {
  int count = game.header.playerCount;
  if (count < 0) return 0;
  return count > kSlots ? kSlots : count;
}

// Zeroes the whole field first, so a longer earlier text leaves no remains in the stored record,
// and the last byte stays zero when the text is cut.
void CopyText(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Sets the flag without clearing others. Walls may cross, so a square can be marked twice and ten
// walls may cover fewer squares than their lengths add up to.
void MakeWall(int row, int col) {
  game.board[row][col].flags |= CELL_WALL;
}

// Ten walls of three draws each (row, column, length): even walls run right, odd walls run
// down, both wrapping over the edges.
void PlaceWalls() {
  for (int wall = 0; wall < kWallCount; wall++) {
    int row = platform::Draw(kRows);
    int col = platform::Draw(kCols);
    MakeWall(row, col);
    int length = platform::Draw(kWallLengthDraw) + 1;
    // The first square is already marked, so a draw of 4 gives five steps and a wall of six
    // squares, fewer if it wraps onto itself.
    for (int step = 0; step < length; step++) {
      if (wall % 2 == 1)
        row = (row + 1) % kRows;
      else
        col = (col + 1) % kCols;
      MakeWall(row, col);
    }
  }
}

void ClearBoard() {
  for (auto& row : game.board)
    for (auto& cell : row) cell = BoardCell{0, kNoOwner};
}

// Fills unused slots too, because FindPlayer later gives a newcomer only a name and the taken
// mark; the germs and supplies are the ones set here.
void FreshSlots(const GameParams& params) {
  for (auto& player : game.players) {
    CopyText(player.name, sizeof player.name, "Who?");
    CopyText(player.lastPlayed, sizeof player.lastPlayed, "....");
    player.onboard = 0;
    player.reserve = kStartingReserve;
    player.total = kStartingReserve;
    player.playsLeft = doorConfig.playsPerDay;
    player.feedings = params.feedings;
    player.vaccines = params.vaccines;
    player.radiation = params.radiation;
  }
}

void RefuseFullGame() {
  AnsiMagenta();
  OUTPT("SORRY!");
  AnsiReset();
  OUTPT("\a The current game is full.  Please try again later.\n\r");
  LogEvent("Game full");
}

}  // namespace

// Numbers missing from the line count as 0, which is in range, so the default of 2 applies only to
// bad values: "5 1000" gives 5 feedings, 2 radiation and 0 vaccines. The previous threshold is
// range-checked as well.
GameParams ReadGameParams(const char* line, std::int16_t previousThreshold) {
  long numbers[kGameParamCount] = {0, 0, 0, 0, previousThreshold};
  ReadNumbers(line, numbers);
  return GameParams{ResourceInRange(numbers[0]), ResourceInRange(numbers[1]),
                    ResourceInRange(numbers[2]), ToInt16(numbers[3]), ThresholdInRange(numbers[4])};
}

DateStamp DateStampNow() {
  platform::CivilDate today = platform::Sys().clock->Today();
  return DateStamp{static_cast<std::int16_t>(today.year), static_cast<std::uint8_t>(today.day),
                   static_cast<std::uint8_t>(today.month)};
}

TimeOfDay TimeStampNow() {
  platform::CivilTime now = platform::Sys().clock->TimeOfDayNow();
  return TimeOfDay{static_cast<std::uint8_t>(now.minute), static_cast<std::uint8_t>(now.hour),
                   static_cast<std::uint8_t>(now.hundredths),
                   static_cast<std::uint8_t>(now.second)};
}

// Builds on the header in memory: the game number counts on from the last game, and the old
// threshold is read before it is replaced. The board must be cleared before walls are placed,
// since clearing wipes every flag.
void NewGame() {
  ShowActivity("Initializing", nullptr);
  GameHeader& header = game.header;
  header.playerCount = 0;
  header.gameNumber++;
  header.turn = 0;
  header.lastMaintDate = DateStampNow();
  header.lastMaintTime = TimeStampNow();
  GameParams params = ReadGameParams(doorConfig.gameParamLine, header.winThreshold);
  header.winThreshold = params.winThreshold;
  ClearBoard();
  if (doorConfig.options & OPT_WALLS) PlaceWalls();
  FreshSlots(params);
}

bool SamePlayerName(const char* stored, const char* name) {
  for (int i = 0; i < kNameSize - 1; i++) {
    if (platform::LowerAscii(stored[i]) != platform::LowerAscii(name[i])) return false;
    if (stored[i] == '\0') return true;
  }
  // Reached when all the characters a slot can hold agree; whatever the caller's name has beyond
  // them is not looked at.
  return stored[kNameSize - 1] == '\0';
}

// Sets `currentPlayer` as well as the result; it stays kNoPlayer when the game is full. An
// admission changes only the game in memory, so it lasts only once the game is saved.
bool FindPlayer(const char* name) {
  currentPlayer = kNoPlayer;
  int used = UsedSlots();
  for (int slot = 0; slot < used; slot++) {
    if (SamePlayerName(game.players[slot].name, name)) {
      currentPlayer = static_cast<std::int16_t>(slot);
      return true;
    }
  }
  // The first free slot is the one just past those in use: with 3 players the newcomer takes slot
  // 3 and the count becomes 4.
  if (used < kSlots) {
    PlayerRecord& player = game.players[used];
    CopyText(player.name, sizeof player.name, name);
    player.reserved = kSlotTaken;
    currentPlayer = static_cast<std::int16_t>(used);
    game.header.playerCount = static_cast<std::int16_t>(used + 1);
    return true;
  }
  RefuseFullGame();
  return false;
}

bool IsPlayerAt(int slot, const char* name) {
  return slot >= 0 && slot < UsedSlots() && SamePlayerName(game.players[slot].name, name);
}

// Sorts slot numbers, not records, in ascending order of total, so the leader comes last. Totals
// 15, 40 and 20 give the order 0, 2, 1 and return slot 1. `order` needs room for every used slot
// and is left untouched when there are none.
int RankPlayers(std::int16_t* order) {
  int n = UsedSlots();
  if (n == 0) return kNoPlayer;
  for (int i = 0; i < n; i++) order[i] = static_cast<std::int16_t>(i);
  for (int gap : kShellGaps) {
    for (int i = gap; i < n; i++) {
      std::int16_t x = order[i];
      int j = i - gap;
      while (j >= 0 && game.players[x].total < game.players[order[j]].total) {
        order[j + gap] = order[j];
        j -= gap;
      }
      order[j + gap] = x;
    }
  }
  return order[n - 1];
}

}  // namespace kx
