// The board on the caller's screen: the whole map in its frame with row numbers and a column
// ruler, and single squares redrawn after a board action. Square (r, c) stands at screen line
// r + 4, column c + 5.
#include "ui/map.h"

#include <cstdio>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "ui/board_on_screen.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

bool IsPlayerSlot(int owner) {
  return owner >= 0 && owner < kSlots;
}

// The glyph of a square that is not a wall: "." when empty, the owner's letter, or its lower-case
// form for an eating germ the caller may see as such (his own, or anyone's with OPT_SHOWALL).
char GermGlyph(const BoardCell& cell) {
  if (!IsPlayerSlot(cell.owner)) return '.';
  bool showEating = cell.owner == currentPlayer || (doorConfig.options & OPT_SHOWALL) != 0;
  if ((cell.flags & CELL_EATING) != 0 && showEating) return EatingLetter(cell.owner);
  return PlayerLetter(cell.owner);
}

char MapGlyph(const BoardCell& cell) {
  if ((cell.flags & CELL_WALL) != 0) return callerInfo.ansi ? '\xDB' : '#';
  return GermGlyph(cell);
}

// Columns 0, 10, 20, 30, 40 and rows 0, 5, 10 form the cyan grid of an ANSI map.
bool IsGridSquare(int row, int col) {
  return col % 10 == 0 || row == 0 || row == 5 || row == 10;
}

bool IsRedRow(int row) {
  return row == 0 || row == 5 || row == 10;
}

// "\xCD" across the 41 columns, "\xD8" above and below every tenth one.
void BuildFrameLine(char (&frame)[kCols + 1]) {
  for (int c = 0; c < kCols; ++c) frame[c] = c % 10 == 0 ? '\xD8' : '\xCD';
  frame[kCols] = '\0';
}

void SendRuler() {
  OUTPT("\n\r    01234567890123456789012345678901234567890\n\r");
  AnsiRed();
  if (!callerInfo.ansi) return;
  for (int c = 0; c <= 40; c += 10) {
    std::snprintf(TextBuffer, kTextBufferSize, "\x1b[1;%0dH%1d\x1b[2;%0dH0", c + 5, c / 10, c + 5);
    OUTPT(TextBuffer);
  }
}

void SendRowLabel(int row) {
  FormatRowLabel(row, TextBuffer, kTextBufferSize);
  OUTPT(TextBuffer);
}

void SendSquare(int row, int col) {
  char text[kSquareTextSize];
  FormatSquare(row, col, text, sizeof text);
  OUTPT(text);
}

}  // namespace

int FormatRowLabel(int row, char* text, std::size_t size) {
  if (callerInfo.ansi)
    return std::snprintf(text, size, "\x1b[%2dm%2d\x1b[0;1m \xD7", IsRedRow(row) ? 31 : 36, row);
  return std::snprintf(text, size, "%2d \xD7", row);
}

int FormatSquare(int row, int col, char* text, std::size_t size) {
  char glyph = MapGlyph(game.board[row][col]);
  bool marked = ActionMarks[row][col] != 0;
  if (!callerInfo.ansi || (!marked && !IsGridSquare(row, col)))
    return std::snprintf(text, size, "%c", glyph);
  if (IsGridSquare(row, col))
    return std::snprintf(text, size, "\x1b[%0d;36m%1c\x1b[0;1m", marked ? 7 : 1, glyph);
  return std::snprintf(text, size, "\x1b[1;7m%1c\x1b[0;1m", glyph);
}

SquareLook SquareLookNow(int row, int col) {
  const BoardCell& cell = game.board[row][col];
  return SquareLook{MapGlyph(cell), ActionMarks[row][col] != 0, cell.owner};
}

void ShowMap() {
  ShowActivity("Displaying Map", nullptr);
  char frame[kCols + 1];
  BuildFrameLine(frame);
  ClearScreen();
  AnsiCyan();
  SendRuler();
  AnsiNormal();
  OUTPT("\n\r   \xC9");
  OUTPT(frame);
  OUTPT("\xBB\n\r");
  for (int r = 0; r < kRows; ++r) {
    SendRowLabel(r);
    for (int c = 0; c < kCols; ++c) SendSquare(r, c);
    OUTPT("\xD7\n\r");
  }
  AnsiNormal();
  OUTPT("   \xC8");
  OUTPT(frame);
  OUTPT("\xBC\n\r");
  NoteMapShown();
}

void DrawCell(std::int16_t row, std::int16_t col) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  // The caller knows of his own action on the square, whether or not his screen can show it.
  NoteSquareShown(row, col);
  if (!callerInfo.ansi) return;
  std::snprintf(TextBuffer, kTextBufferSize, "\x1b[%0dm\x1b[%0d;%0dH%1c\x1b[0;1m",
                ActionMarks[row][col] != 0 ? 7 : 1, row + 4, col + 5,
                GermGlyph(game.board[row][col]));
  OUTPT(TextBuffer);
}

}  // namespace kx
