// The board that follows other nodes. The menu's key wait also watches the game directory for the
// rename that ends every save; when one comes the latest game is read (outside the game's lock)
// and compared with what the caller's screen shows: the squares that differ are sent with the
// cheapest cursor moves, or all of them row by row when that is cheaper, a key cutting it short.
#include "ui/live_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/database.h"
#include "game/state.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/transaction.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "ui/board_on_screen.h"
#include "ui/map.h"
#include "ui/panel.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

using platform::Sys;

constexpr const char* kGameDirectoryPath = ".";
constexpr int kLineRow = 20;  // the empty row under the map's frame
constexpr std::size_t kLineSize = sizeof BoardOnScreen::pendingLine;
constexpr const char* kDayTurned = "The day has turned";

// Square (r, c) stands at screen line r + 4, column c + 5.
constexpr int kFirstSquareRow = 4;
constexpr int kFirstSquareColumn = 5;

bool IsPlayerSlot(int owner) {
  return owner >= 0 && owner < kSlots;
}

// What other nodes did to the caller's germs since he last knew, in one line ("" for nothing):
// who took one of them and where, or that the day has turned. What it tells is known from then on.
void ComposeWhatHappened(char (&line)[kLineSize]) {
  BoardOnScreen& shown = boardOnScreen;
  line[0] = '\0';
  const bool dayTurned =
      shown.gameNumber != game.header.gameNumber || shown.turn != game.header.turn;
  int taken = 0;
  int lost = 0;
  int takerSlot = kNoOwner;
  int atRow = 0;  // the first square taken, else the first lost
  int atCol = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const std::int16_t known = shown.knownOwner[r][c];
      const std::int16_t now = game.board[r][c].owner;
      if (known == now) continue;
      shown.knownOwner[r][c] = now;
      if (dayTurned || known != currentPlayer || currentPlayer == kNoPlayer) continue;
      const bool takenHere = IsPlayerSlot(now);
      if ((takenHere && taken == 0) || (!takenHere && taken == 0 && lost == 0)) {
        takerSlot = takenHere ? now : kNoOwner;
        atRow = r;
        atCol = c;
      }
      ++(takenHere ? taken : lost);
    }
  }
  shown.gameNumber = game.header.gameNumber;
  shown.turn = game.header.turn;
  if (dayTurned) {
    std::snprintf(line, sizeof line, "%s", kDayTurned);
    return;
  }
  if (taken + lost == 0) return;
  int length;
  if (takerSlot != kNoOwner) {
    char name[kNameSize];
    const char* stored = game.players[takerSlot].name;
    std::size_t nameLength = strnlen(stored, kNameSize - 1);
    std::memcpy(name, stored, nameLength);
    name[nameLength] = '\0';
    length = std::snprintf(line, sizeof line, "%s took your germ at [%d,%d]", name, atRow, atCol);
  } else {
    length = std::snprintf(line, sizeof line, "Your germ at [%d,%d] was killed", atRow, atCol);
  }
  const int more = taken + lost - 1;
  if (more > 0 && length > 0 && static_cast<std::size_t>(length) < sizeof line)
    std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " and %d more",
                  more);
}

// Where the caller's cursor stands on his screen, 1-based (0: not known), and whether the map's
// own colours (those after its row labels, in which a plain square is drawn) are in use.
struct Cursor {
  int row = 0;
  int column = 0;
  bool mapColours = false;
};

constexpr const char* kMapColours = "\x1b[0;1m";

// Square (r, c) as the map draws it, after the map's colours when a plain square needs them
// (every coloured square puts them back after itself).
int FormatSquareAfter(Cursor& at, int r, int c, char* text, std::size_t size) {
  char square[kSquareTextSize];
  FormatSquare(r, c, square, sizeof square);
  const bool plain = square[0] != '\x1b';
  const int length =
      std::snprintf(text, size, "%s%s", plain && !at.mapColours ? kMapColours : "", square);
  at = Cursor{r + kFirstSquareRow, c + kFirstSquareColumn + 1, true};
  return length;
}

bool SquareBehind(int r, int c) {
  return !(boardOnScreen.squares[r][c] == SquareLookNow(r, c));
}

// The cheapest text that takes the cursor from `at` to (row, column) on a row of the map: none,
// the squares between sent again as they stand, a move along the row, or a move to the place.
int FormatMove(const Cursor& at, int row, int column, char* text, std::size_t size) {
  text[0] = '\0';
  if (at.row == row && at.column == column) return 0;
  char best[4 * kSquareTextSize];
  int bestLength = std::snprintf(best, sizeof best, "\x1b[%d;%dH", row, column);
  if (at.row == row) {
    const int by = column - at.column;
    char along[32];
    int alongLength = by == 1    ? std::snprintf(along, sizeof along, "\x1b[C")
                      : by > 0   ? std::snprintf(along, sizeof along, "\x1b[%dC", by)
                      : by == -1 ? std::snprintf(along, sizeof along, "\x1b[D")
                                 : std::snprintf(along, sizeof along, "\x1b[%dD", -by);
    if (alongLength < bestLength) {
      std::memcpy(best, along, static_cast<std::size_t>(alongLength) + 1);
      bestLength = alongLength;
    }
    // Squares skipped over that show as they are cost their own texts when sent again, in the
    // map's colours.
    if (by > 0 && by <= 4 && at.mapColours) {
      char again[4 * kSquareTextSize] = "";
      int againLength = 0;
      const int r = row - kFirstSquareRow;
      for (int c = at.column - kFirstSquareColumn; c < column - kFirstSquareColumn; ++c) {
        if (c < 0 || c >= kCols || r < 0 || r >= kRows || SquareBehind(r, c)) {
          againLength = bestLength;
          break;
        }
        againLength += FormatSquare(r, c, again + againLength,
                                    sizeof again - static_cast<std::size_t>(againLength));
      }
      if (againLength < bestLength) {
        std::memcpy(best, again, static_cast<std::size_t>(againLength) + 1);
        bestLength = againLength;
      }
    }
  }
  std::snprintf(text, size, "%s", best);
  return bestLength;
}

// The bytes that bring the squares up to date: only those behind (`all` false), or every square.
long CostOfSquares(const Cursor& from, bool all) {
  Cursor at = from;
  long cost = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (!all && !SquareBehind(r, c)) continue;
      char text[64];
      cost += FormatMove(at, r + kFirstSquareRow, c + kFirstSquareColumn, text, sizeof text);
      cost += FormatSquareAfter(at, r, c, text, sizeof text);
    }
  }
  return cost;
}

bool AnySquareBehind() {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (SquareBehind(r, c)) return true;
  return false;
}

// True when a key of the caller waits to be read.
bool KeyArrived() {
  if (callerInfo.remote) {
    int count = 0;
    std::uint16_t errors = 0;
    SerialInQueued(callerInfo.portNumber, count, errors);
    return count > 0 || errors != 0;
  }
  return Sys().console->KeyWaiting();
}

// Waits until the caller's line holds no more than a moment's bytes, so that the echo of a key
// never waits behind a redraw; false when a key came first.
bool LineTakesMore() {
  if (!callerInfo.remote) return true;
  const int most = std::max(8, static_cast<int>(callerInfo.baudRate / 10 / 50));
  for (;;) {
    if (KeyArrived()) return false;
    int queued = 0;
    SerialOutQueued(callerInfo.portNumber, queued);
    if (queued <= most) return true;
    WaitTicksUnless(1, WaitEnds{.key = true, .mostWaiting = most});
  }
}

// Sends the squares as CostOfSquares counts them, one by one, until a key comes; false when one
// cut it short. Each square sent shows as the game has it from then on.
bool SendSquares(Cursor& at, bool all) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (!all && !SquareBehind(r, c)) continue;
      if (!LineTakesMore()) return false;
      char text[64];
      const int length =
          FormatMove(at, r + kFirstSquareRow, c + kFirstSquareColumn, text, sizeof text);
      FormatSquareAfter(at, r, c, text + length, sizeof text - static_cast<std::size_t>(length));
      OUTPT(text);
      boardOnScreen.squares[r][c] = SquareLookNow(r, c);
    }
  }
  return true;
}

void ShowLine(const char* line) {
  char text[kLineSize + 32];
  std::snprintf(text, sizeof text, "\x1b[%d;1H\x1b[K\x1b[1;33m %s\x1b[0;1m", kLineRow, line);
  OUTPT(text);
  boardOnScreen.lineShown = true;
}

void CursorBackToPrompt() {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", boardOnScreen.promptRow,
                boardOnScreen.promptColumn);
  OUTPT(text);
  AnsiWhite();
}

// A save came while a caller waits at the menu prompt.
void FollowSave() {
  if (!Sys().files->TakeRenames()) return;
  if (!callerInfo.ansi) {
    boardOnScreen.saveSeen = true;
    return;
  }
  LookAtLatestGame();
  CatchUpBoard();
}

}  // namespace

void StartLiveBoard() {
  boardOnScreen.watching = Sys().files->WatchRenamesOnto(kGameDirectoryPath, kDatabaseFile);
}

void CatchUpBoard() {
  if (!callerInfo.ansi || !boardOnScreen.mapShown) return;
  char line[kLineSize];
  ComposeWhatHappened(line);
  const bool squaresBehind = AnySquareBehind();
  const bool countsBehind = boardOnScreen.panelShown && !(PanelCountsNow() == boardOnScreen.panel);
  if (line[0] == '\0' && !squaresBehind && !countsBehind) return;
  if (line[0] != '\0') ShowLine(line);
  bool whole = true;
  if (squaresBehind) {
    // After the line the cursor's column is not worth counting; after the prompt it is known.
    Cursor at = line[0] != '\0'
                    ? Cursor{0, 0, true}
                    : Cursor{boardOnScreen.promptRow, boardOnScreen.promptColumn, false};
    const bool all = CostOfSquares(at, true) < CostOfSquares(at, false);
    whole = SendSquares(at, all);
  }
  if (whole) ShowChangedCounts();
  CursorBackToPrompt();
}

void TellWhatHappenedBeforePrompt() {
  if (callerInfo.ansi) return;
  char(&line)[kLineSize] = boardOnScreen.pendingLine;
  if (line[0] == '\0') ComposeWhatHappened(line);
  if (line[0] == '\0') return;
  OUTPT("\n\r");
  OUTPT(line);
  OUTPT("\n\r");
  line[0] = '\0';
}

unsigned char MenuKeyFollowingBoard(int row, int column) {
  boardOnScreen.promptRow = row;
  boardOnScreen.promptColumn = column;
  unsigned char key;
  if (boardOnScreen.watching) {
    CatchUpBoard();
    key = WholeKeyWatchingSaves(FollowSave);
  } else {
    key = ReadWholeKey();
  }
  if (boardOnScreen.saveSeen) {
    // Told before the next prompt, whatever this command draws meanwhile.
    boardOnScreen.saveSeen = false;
    LookAtLatestGame();
    if (boardOnScreen.pendingLine[0] == '\0') ComposeWhatHappened(boardOnScreen.pendingLine);
  }
  if (boardOnScreen.lineShown) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;1H\x1b[K", kLineRow);
    OUTPT(text);
    boardOnScreen.lineShown = false;
    CursorBackToPrompt();
  }
  return key >= 'a' && key <= 'z' ? static_cast<unsigned char>(key - 'a' + 'A') : key;
}

}  // namespace kx
