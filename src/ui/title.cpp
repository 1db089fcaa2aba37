// The title screen: the game's name as a picture of solid blocks, which an ANSI caller sees
// coloured block by block in random order, then the title, revision, build date, the notice line
// and an any-key pause.
#include "ui/title.h"

#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr const char* kBuildDate = "Mar 11 1991";
// A line end and 27 blanks: the lines under the picture begin in screen column 28.
constexpr const char* kIndent = "\n\r                           ";
constexpr int kWalkSteps = kTitleRows * kTitleColumns;  // 518: every square once

// The picture as it is drawn, one text of 74 columns per row ("#" a block).
constexpr const char* kTitleArt[kTitleRows] = {
    "  ##   ##  ##   ##  ##       #######  #######  ##   ##    ###    ##   ##  ",
    "  ##  ##   ##   ##  ##       #######    ###    ##   ##   ## ##    ## ##   ",
    "  ## ##    ##   ##  ##         ###      ###    ##   ##  ##   ##    ###    ",
    "  ####     ##   ##  ##         ###      ###     ## ##   ##   ##     #     ",
    "  ## ##    ##   ##  ##         ###      ###     ## ##   #######    ###    ",
    "  ##  ##   ##   ##  ##         ###      ###      ###    ##   ##   ## ##   ",
    "  ##   ##   #####   #######    ###    #######     #     ##   ##  ##   ##  ",
};

constexpr bool ArtRowsAreFullWidth() {
  for (const char* row : kTitleArt) {
    int length = 0;
    while (row[length] != '\0') ++length;
    if (length != kTitleColumns) return false;
  }
  return true;
}
static_assert(ArtRowsAreFullWidth(), "every row of the title picture is 74 columns wide");

// Word `word` of a picture row: its 16 columns, the leftmost in the most significant bit.
constexpr std::uint16_t ArtWord(int row, int word) {
  std::uint16_t bits = 0;
  for (int bit = 0; bit < 16; ++bit) {
    int column = word * 16 + bit;
    if (column < kTitleColumns && kTitleArt[row][column] == '#')
      bits = static_cast<std::uint16_t>(bits | (0x8000u >> bit));
  }
  return bits;
}

using Picture = std::uint16_t[kTitleRows][kTitleWords];

std::uint16_t ColumnBit(int column) {
  return static_cast<std::uint16_t>(0x8000u >> (column % 16));
}

bool IsBlock(const Picture& picture, int row, int column) {
  return (picture[row][column / 16] & ColumnBit(column)) != 0;
}

void ClearBlock(Picture& picture, int row, int column) {
  picture[row][column / 16] =
      static_cast<std::uint16_t>(picture[row][column / 16] & ~ColumnBit(column));
}

// A key the caller has typed waits; it is only looked at, never read.
bool KeyWaiting() {
  if (!callerInfo.remote) return platform::Sys().console->KeyWaiting();
  int count = 0;
  std::uint16_t errors = 0;
  SerialInQueued(callerInfo.portNumber, count, errors);
  return count > 0;
}

void DrawPicture() {
  for (int r = 0; r < kTitleRows; ++r) {
    for (int c = 0; c < kTitleColumns; ++c)
      TextBuffer[c] = IsBlock(TitleBitmap, r, c) ? '\xDB' : ' ';
    std::memcpy(TextBuffer + kTitleColumns, "\n\r", 3);
    OUTPT(TextBuffer);
  }
}

}  // namespace

const std::uint16_t TitleBitmap[kTitleRows][kTitleWords] = {
    {ArtWord(0, 0), ArtWord(0, 1), ArtWord(0, 2), ArtWord(0, 3), ArtWord(0, 4)},
    {ArtWord(1, 0), ArtWord(1, 1), ArtWord(1, 2), ArtWord(1, 3), ArtWord(1, 4)},
    {ArtWord(2, 0), ArtWord(2, 1), ArtWord(2, 2), ArtWord(2, 3), ArtWord(2, 4)},
    {ArtWord(3, 0), ArtWord(3, 1), ArtWord(3, 2), ArtWord(3, 3), ArtWord(3, 4)},
    {ArtWord(4, 0), ArtWord(4, 1), ArtWord(4, 2), ArtWord(4, 3), ArtWord(4, 4)},
    {ArtWord(5, 0), ArtWord(5, 1), ArtWord(5, 2), ArtWord(5, 3), ArtWord(5, 4)},
    {ArtWord(6, 0), ArtWord(6, 1), ArtWord(6, 2), ArtWord(6, 3), ArtWord(6, 4)},
};

void ColourPicture(std::uint16_t (&picture)[kTitleRows][kTitleWords]) {
  for (;;) {
    int r = platform::Draw(kTitleRows);
    int c = platform::Draw(kTitleColumns);
    // Stepping down and right with wrapping passes every square once, since 7 and 74 share no
    // divisor: the walk finds a block whenever one is left.
    int budget = kWalkSteps;
    while (budget > 0 && !IsBlock(picture, r, c)) {
      r = (r + 1) % kTitleRows;
      c = (c + 1) % kTitleColumns;
      --budget;
    }
    if (budget == 0) return;
    ClearBlock(picture, r, c);
    std::snprintf(TextBuffer, kTextBufferSize, "\x1b[%0d;%0dH\x1b[1;%0dm\xDB", r + 1, c + 1,
                  31 + r % 5);
    OUTPT(TextBuffer);
    if (KeyWaiting()) return;
  }
}

void TitleScreen() {
  ShowActivity("LOGO", nullptr);
  ClearScreen();
  DrawPicture();
  if (callerInfo.ansi) {
    Picture picture;
    std::memcpy(picture, TitleBitmap, sizeof picture);
    ColourPicture(picture);
    OUTPT("\x1b[9;1H");
  } else {
    OUTPT("\n\r\n\r");
  }
  AnsiCyan();
  OUTPT(kIndent);
  OUTPT("   Kultivax");
  AnsiGreen();
  OUTPT(kIndent);
  std::snprintf(TextBuffer, kTextBufferSize, "(Revision %4s)", kRevisionText);
  OUTPT(TextBuffer);
  OUTPT(kIndent);
  std::snprintf(TextBuffer, kTextBufferSize, "  %-9s\n\r", kBuildDate);
  OUTPT(TextBuffer);
  AnsiYellow();
  OUTPT(kNoticeLine);
  OUTPT("\n\r");
  AnsiWhite();
  OUTPT(kIndent);
  OUTPT("\n\r");
  AnsiNormal();
  PressAnyKeyBottom();
  ClearScreen();
}

}  // namespace kx
