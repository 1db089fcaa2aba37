// The map as a caller sees it: every square at its place with its glyph and highlight on an ANSI
// screen, the same texts without any escape sequence on a plain one, and single squares redrawn.
#include "ui/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "support/screen_grid.h"

namespace kx::testing {
namespace {

void ClearBoard() {
  for (auto& row : game.board)
    for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
}

// True for the squares the full map draws in cyan: (7, 20) by its column, (5, 12) by its row, but
// not (7, 13). Row 14 is the last row and still no grid row.
bool IsGrid(int r, int c) {
  return c % 10 == 0 || r == 0 || r == 5 || r == 10;
}

// Coordinates are those of the board, not of the screen.
struct Square {
  int row;
  int col;
  char glyph;  // as an ANSI caller in slot 1 sees it
  // Reverse video is expected. It follows ActionMarks, not the flags of the cell: the eating germ
  // at (6, 12) has a flag and is not marked.
  bool marked;
};

// A board with a wall, germs of four players, eating germs and squares acted on; the caller is
// slot 1 (B). Every square not listed is empty and unmarked.
const std::vector<Square> kLaidOut = {
    {0, 0, 'A', false},  {2, 3, '\xDB', false}, {4, 7, 'B', false},   {6, 12, 'b', false},
    {7, 13, 'A', false}, {14, 40, '[', false},  {13, 39, '[', false}, {5, 20, '.', true},
    {8, 8, 'C', true},   {10, 33, 'B', true},   {11, 40, 'D', false},
};

// Must agree with kLaidOut square by square; a germ added here without its entry there is reported
// as a wrong '.'. The list also takes OPT_SHOWALL to be clear, as the eating germs of slots 0 and
// 26 are listed as 'A' and '[', not 'a' and '{'.
void LayOutBoard() {
  ClearBoard();
  currentPlayer = 1;
  game.board[0][0] = {0, 0};
  game.board[2][3] = {CELL_WALL, kNoOwner};
  game.board[4][7] = {0, 1};
  game.board[6][12] = {CELL_EATING, 1};
  game.board[7][13] = {CELL_EATING, 0};
  // Slot 26 lies one past 'Z': 'A' + 26 is '['.
  game.board[14][40] = {0, 26};
  game.board[13][39] = {CELL_EATING, 26};
  ActionMarks[5][20] = CELL_FED;
  game.board[8][8] = {0, 2};
  ActionMarks[8][8] = CELL_RADIATED;
  game.board[10][33] = {CELL_FED, 1};
  ActionMarks[10][33] = CELL_FED | CELL_VACCINATED;
  game.board[11][40] = {0, 3};
}

// The 41 glyphs of each board row of a plain map.
std::vector<std::string> PlainRows(const std::string& output) {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    char label[8];
    // The label is 6 characters long: line break, two-digit row, blank and frame. The line break
    // and the padding keep row 1 from matching inside row 11.
    std::snprintf(label, sizeof label, "\n\r%2d \xD7", r);
    std::size_t at = output.find(label);
    if (at == std::string::npos || at + 6 + 41 + 1 > output.size()) {
      // A placeholder keeps the later rows at their own index.
      rows.push_back("missing");
      continue;
    }
    rows.push_back(output.substr(at + 6, 41));
    // The line break after the right frame is also the start of the next row's label, which is why
    // the glyphs are cut out by offset and not by splitting.
    EXPECT_EQ(output.substr(at + 6 + 41, 3), "\xD7\n\r") << "row " << r;
  }
  return rows;
}

TEST(ShowMap, AnsiScreenPutsEverySquareWhereTheLayoutSays) {
  FakePlatform fake;
  callerInfo.ansi = true;
  LayOutBoard();
  ShowMap();
  ScreenGrid screen;
  screen.Feed(fake.console.output);
  // A sequence the grid does not understand is collected here, so an empty list means the picture
  // below is complete.
  EXPECT_TRUE(screen.unknown.empty());

  for (int c = 0; c < kCols; ++c) {
    EXPECT_EQ(screen.Char(2, c + 5), '0' + c % 10) << "ruler column " << c;
    // The frame has a crossing glyph above and below each tenth column, and a plain bar elsewhere.
    char frame = c % 10 == 0 ? '\xD8' : '\xCD';
    EXPECT_EQ(screen.Char(3, c + 5), frame) << "top frame column " << c;
    EXPECT_EQ(screen.Char(19, c + 5), frame) << "bottom frame column " << c;
  }
  for (int c = 0; c <= 40; c += 10) {
    // The tens digit stands over its column: 30 gives '3' at screen column 35.
    EXPECT_EQ(screen.Char(1, c + 5), '0' + c / 10);
    EXPECT_EQ(screen.At(1, c + 5).foreground, 31);
    EXPECT_EQ(screen.At(2, c + 5).foreground, 31);
  }
  EXPECT_EQ(screen.Line(1), "    0         1         2         3         4");
  EXPECT_EQ(screen.At(2, 6).foreground, 36);
  EXPECT_EQ(screen.Text(3, 1, 4), "   \xC9");
  // Column 40 is at screen column 45, so the right frame is at 46.
  EXPECT_EQ(screen.Char(3, 46), '\xBB');
  EXPECT_EQ(screen.Text(19, 1, 4), "   \xC8");
  EXPECT_EQ(screen.Char(19, 46), '\xBC');

  for (int r = 0; r < kRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d \xD7", r);
    EXPECT_EQ(screen.Text(r + 4, 1, 4), label);
    EXPECT_EQ(screen.At(r + 4, 1).foreground, r % 5 == 0 ? 31 : 36) << "row label " << r;
    EXPECT_EQ(screen.Char(r + 4, 46), '\xD7');
    EXPECT_EQ(screen.Char(r + 4, 47), ' ');
    for (int c = 0; c < kCols; ++c) {
      auto listed = std::find_if(kLaidOut.begin(), kLaidOut.end(),
                                 [&](const Square& s) { return s.row == r && s.col == c; });
      // A square that is not listed falls back to an empty, unmarked one, so stray glyphs are
      // caught as well as missing ones.
      Square expected = listed != kLaidOut.end() ? *listed : Square{r, c, '.', false};
      const GridCell& cell = screen.At(r + 4, c + 5);
      EXPECT_EQ(cell.ch, expected.glyph) << "square " << r << "," << c;
      EXPECT_EQ(cell.reverse, expected.marked) << "square " << r << "," << c;
      // Colour and mark are independent: (5, 20) is on the grid and marked, and must be cyan and
      // reversed at once.
      EXPECT_EQ(cell.foreground, IsGrid(r, c) ? 36 : 0) << "square " << r << "," << c;
      EXPECT_TRUE(cell.bold) << "square " << r << "," << c;
    }
  }
}

TEST(ShowMap, PlainScreenHasNoEscapeAndExactlyTheFrame) {
  FakePlatform fake;
  callerInfo.ansi = false;
  LayOutBoard();
  ShowMap();
  const std::string& out = fake.console.output;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  auto count = [&](char ch) { return std::count(out.begin(), out.end(), ch); };
  EXPECT_EQ(count('\xC9'), 1);
  EXPECT_EQ(count('\xBB'), 1);
  EXPECT_EQ(count('\xC8'), 1);
  EXPECT_EQ(count('\xBC'), 1);
  // Of the 41 columns 5 are crossings, at 0, 10, 20, 30 and 40, which leaves 36 bars in the top
  // frame and 36 in the bottom one.
  EXPECT_EQ(count('\xCD'), 2 * 36);
  EXPECT_EQ(count('\xD8'), 2 * 5);
  EXPECT_EQ(count('\xD7'), 2 * kRows);
  // The block glyph of a wall is for ANSI screens; here the wall at (2, 3) is a '#'.
  EXPECT_EQ(count('\xDB'), 0);
  EXPECT_NE(out.find("\n\r    01234567890123456789012345678901234567890\n\r"), std::string::npos);

  std::vector<std::string> rows = PlainRows(out);
  for (const Square& s : kLaidOut) {
    char glyph = s.glyph == '\xDB' ? '#' : s.glyph;
    EXPECT_EQ(rows[s.row][s.col], glyph) << "square " << s.row << "," << s.col;
  }
  // No listed square lies in row 1, so it must be all dots.
  EXPECT_EQ(rows[1], std::string(41, '.'));
}

// Who sees an eating germ as eating: its owner always, everyone else only with OPT_SHOWALL.
TEST(ShowMap, GlyphsOfGermsAsTheCallerSeesThem) {
  struct Case {
    std::int16_t owner;
    std::uint16_t flags;
    bool showAll;
    char glyph;
  } cases[] = {
      {kNoOwner, 0, false, '.'},       {1, 0, false, 'B'},
      {1, CELL_EATING, false, 'b'},    {0, CELL_EATING, false, 'A'},
      {0, CELL_EATING, true, 'a'},     {26, 0, false, '['},
      {26, CELL_EATING, true, '{'},    {26, CELL_EATING, false, '['},
      {kNoOwner, CELL_FED, true, '.'}, {0, CELL_FED | CELL_RADIATED, false, 'A'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "owner " << k.owner << " flags " << k.flags << " showall " << k.showAll);
    FakePlatform fake;
    ClearBoard();
    // Slot 1 is the caller, so the cases with owner 1 are his own germs and those with 0 and 26
    // are other players'.
    currentPlayer = 1;
    doorConfig.options = k.showAll ? OPT_SHOWALL : 0;
    game.board[3][7] = {k.flags, k.owner};

    callerInfo.ansi = false;
    ShowMap();
    EXPECT_EQ(PlainRows(fake.console.output)[3][7], k.glyph);

    // DrawCell sends nothing to a plain caller, so the second half has to switch to ANSI; the
    // output is cleared to leave the grid the single square alone.
    callerInfo.ansi = true;
    fake.console.output.clear();
    DrawCell(3, 7);
    ScreenGrid screen;
    screen.Feed(fake.console.output);
    EXPECT_EQ(screen.Char(7, 12), k.glyph);
  }
}

TEST(ShowMap, PlainWallsShowAsHashes) {
  FakePlatform fake;
  callerInfo.ansi = false;
  ClearBoard();
  currentPlayer = 0;
  game.board[9][0] = {CELL_WALL, kNoOwner};
  game.board[9][40] = {CELL_WALL, kNoOwner};
  ShowMap();
  // One wall at either end and 39 dots between them make up the 41 columns.
  EXPECT_EQ(PlainRows(fake.console.output)[9], "#" + std::string(39, '.') + "#");
}

TEST(DrawCell, RedrawsOneSquareBoldOrReverseButNeverCyan) {
  FakePlatform fake;
  callerInfo.ansi = true;
  ClearBoard();
  currentPlayer = 2;
  // The full map comes first, so that the redraws land on a coloured screen and a damaged
  // neighbour would show.
  ShowMap();
  ScreenGrid screen;
  screen.Feed(fake.console.output);

  game.board[0][10] = {0, 2};
  ActionMarks[0][10] = CELL_FED;
  game.board[6][6] = {0, 2};
  fake.console.output.clear();
  DrawCell(0, 10);
  screen.Feed(fake.console.output);
  EXPECT_EQ(screen.Char(4, 15), 'C');
  EXPECT_TRUE(screen.At(4, 15).reverse);
  // ShowMap had drawn this square cyan, as it is in row 0; the single redraw leaves it without a
  // colour.
  EXPECT_EQ(screen.At(4, 15).foreground, 0);
  EXPECT_EQ(screen.cursorLine, 4);
  // The glyph went to column 15 and the cursor rests just after it.
  EXPECT_EQ(screen.cursorColumn, 16);

  fake.console.output.clear();
  DrawCell(6, 6);
  screen.Feed(fake.console.output);
  EXPECT_EQ(screen.Char(10, 11), 'C');
  EXPECT_FALSE(screen.At(10, 11).reverse);
  EXPECT_TRUE(screen.At(10, 11).bold);
  // The neighbours of the redrawn squares are untouched.
  EXPECT_EQ(screen.Char(4, 14), '.');
  EXPECT_EQ(screen.At(4, 16).foreground, 36);
  EXPECT_EQ(screen.Char(10, 12), '.');
}

TEST(DrawCell, SendsNothingToAPlainCaller) {
  FakePlatform fake;
  callerInfo.ansi = false;
  ClearBoard();
  currentPlayer = 0;
  game.board[3][3] = {0, 0};
  ActionMarks[3][3] = CELL_FED;
  // Even a marked germ, which an ANSI caller would see reversed, gives no output.
  DrawCell(3, 3);
  EXPECT_EQ(fake.console.output, "");
}

TEST(ScreenGrid, FollowsCursorErasingAndAttributes) {
  ScreenGrid screen;
  screen.Feed("ab\x1b[3;5Hx\x1b[7;31my\x1b[0mz\n\rq\x1b[H!\x1b[3;H\x1b[K");
  EXPECT_EQ(screen.Line(1), "!b");
  EXPECT_EQ(screen.Line(3), "");
  // Code 27 ends the reverse video alone, so the 'S' is still bold.
  screen.Feed("\x1b[2;2H\x1b[1;7;44mR\x1b[27mS");
  EXPECT_TRUE(screen.At(2, 2).reverse);
  EXPECT_EQ(screen.At(2, 2).background, 44);
  EXPECT_FALSE(screen.At(2, 3).reverse);
  EXPECT_TRUE(screen.At(2, 3).bold);
  screen.Feed("\x1b[5;1Hx\x1b[7;31my\x1b[0mz\n\rq");
  EXPECT_EQ(screen.Line(5), "xyz");
  EXPECT_TRUE(screen.At(5, 2).reverse);
  EXPECT_EQ(screen.At(5, 2).foreground, 31);
  EXPECT_FALSE(screen.At(5, 3).reverse);
  EXPECT_EQ(screen.Line(6), "q");
  EXPECT_TRUE(screen.unknown.empty());
  screen.Feed("\x1b[2J");
  EXPECT_EQ(screen.Line(5), "");
  screen.Feed("\x1b[6n");
  // A request for the cursor position draws nothing and is recorded as not understood.
  EXPECT_EQ(screen.unknown.size(), 1u);
}

}  // namespace
}  // namespace kx::testing
