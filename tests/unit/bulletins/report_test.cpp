// The game report bulletin: the whole file of a known game in both kinds, the player table and
// map glyphs at their edges, rewriting, and the log entries when the file cannot be written.
#include "bulletins/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/state.h"
#include "session/config.h"
#include "support/board_fixture.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// Text as it stands on disk: every line end is CR LF.
std::string Dos(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// The map drawn in plain characters, turned into its code page 437 frame: '<' '>' '(' ')' the
// corners, '=' the double line, '+' the tenth-column marks, '|' the sides, '_' a trailing blank.
std::string Cp437(const std::string& text) {
  const std::string drawn = "<>()=+|_";
  const std::string cp437 = "\xC9\xBB\xC8\xBC\xCD\xD8\xD7 ";
  std::string out = text;
  for (char& ch : out) {
    std::size_t at = drawn.find(ch);
    if (at != std::string::npos) ch = cp437[at];
  }
  return out;
}

// Game 3 at turn 12: three players, a wall in the last column, and two eating germs.
void SetUpKnownGame() {
  ClearBoard();
  game.header.gameNumber = 3;
  game.header.turn = 12;
  game.header.playerCount = 3;
  SetPlayer(0, "Ann Vesper", "06-Mar-1991", 57);
  SetPlayer(1, "Bo", "07-Mar-1991", 0);
  SetPlayer(2, "Cyrus Dell", "....", 1234);
  game.board[0][0].owner = 0;
  game.board[1][2] = BoardCell{CELL_EATING, 1};
  game.board[2][40].flags = CELL_WALL;
  game.board[7][20] = BoardCell{CELL_EATING, 0};
  game.board[14][39].owner = 2;
}

const char* const kPlayerTable =
    "Germ  Player Name               Last Played   Germs\n"
    "----  -----------               -----------   -----\n";
const char* const kKnownPlayers =
    "[A]   Ann Vesper                06-Mar-1991      57\n"
    "[B]   Bo                        07-Mar-1991       0\n"
    "[C]   Cyrus Dell                       ....    1234\n";

// The board rows of the known game as the plain bulletin shows them: the eating germs of Bo
// (row 1) and Ann (row 7) in upper case, since the show-all option is off.
const char* const kKnownRows[kRows] = {
    "A........................................", "..B......................................",
    "........................................#", ".........................................",
    ".........................................", ".........................................",
    ".........................................", "....................A....................",
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    ".......................................C."};

// The map block of the known game's plain bulletin.
std::string KnownPlainMap() {
  std::string rows;
  for (int r = 0; r < kRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d |", r);
    rows += label + std::string(kKnownRows[r]) + "|_\n";
  }
  return Cp437(
      "\n\n\nCurrent Kultivax Map:\n\n"
      "    0         1         2         3         4_________\n"
      "    01234567890123456789012345678901234567890\n"
      "   <+=========+=========+=========+=========+>\n" +
      rows + "   (+=========+=========+=========+=========+)\n\n");
}

std::string Heading(const char* date) {
  return std::string("\n\nKultivax (Revision 0.71)  Mar 12 1991\n") + kNoticeLine + "\n\n\n\n" +
         (std::string("  Kultivax Report ") + date + "   Game: 3   Turn: 12\n\n");
}

std::string Cyan(char glyph) {
  return std::string("\x1b[1;36m") + glyph + "\x1b[0;1m";
}

// A board row of the ANSI bulletin: the row label in red on every fifth row, cyan otherwise,
// and the squares of the grid lines (every tenth column, every fifth row) in cyan.
std::string AnsiRow(int r, const std::string& squares) {
  char label[32];
  std::snprintf(label, sizeof label, "\x1b[%dm%2d\x1b[0;1m \xD7", r % 5 == 0 ? 31 : 36, r);
  std::string row = label;
  for (int c = 0; c < kCols; ++c) {
    char glyph = squares[c] == '#' ? '\xDB' : squares[c];
    row += (c % 10 == 0 || r % 5 == 0) ? Cyan(glyph) : std::string(1, glyph);
  }
  return row + "\xD7 \n";
}

TEST(Report, PlainBulletinOfAKnownGame) {
  FakePlatform fake;
  SetUpKnownGame();
  Report(0);
  std::string expected =
      std::string("\f") + Heading("07-Mar-1991") + kPlayerTable + kKnownPlayers + KnownPlainMap();
  EXPECT_EQ(fake.ReadFile("KULVARPT.BBS"), Dos(expected));
  EXPECT_FALSE(fake.FileExists("KULVARPT.SCR"));
}

TEST(Report, AnsiBulletinOfAKnownGame) {
  FakePlatform fake;
  SetUpKnownGame();
  fake.clock.today = {1991, 4, 2};
  Report(1);

  std::string units;
  for (int c = 0; c < kCols; ++c)
    units += (c % 10 == 0 ? "\x1b[1;31m" : "\x1b[1;36m") + std::to_string(c % 10);
  std::string rows;
  for (int r = 0; r < kRows; ++r) rows += AnsiRow(r, kKnownRows[r]);
  std::string heading = Heading("02-Apr-1991");
  heading.insert(heading.find("  Kultivax Report"), "\x1b[1;33m");
  std::string expected =
      "\x1b[=3h\x1b[0;1m\x1b[2J\x1b[1;31m" + heading + "\x1b[1;36m" +
      "Germ  Player Name               Last Played   Germs\n" + "\x1b[1;34m" +
      "----  -----------               -----------   -----\n" + "\x1b[0;1m" + kKnownPlayers +
      "\n\n\nCurrent Kultivax Map:\n\n    \x1b[1;31m0         1         2         3         4"
      "         \n    " +
      units + "\x1b[0;1m\n   " + Cp437("<+=========+=========+=========+=========+>") + "\n" +
      rows + "   " + Cp437("(+=========+=========+=========+=========+)") + "\x1b[0;1m\n\n";
  EXPECT_EQ(fake.ReadFile("KULVARPT.SCR"), Dos(expected));

  // One row written out whole, so the row helper above is itself held to the bytes.
  EXPECT_NE(fake.ReadFile("KULVARPT.SCR")
                .find("\x1b[36m 2\x1b[0;1m \xD7\x1b[1;36m.\x1b[0;1m.........\x1b[1;36m.\x1b[0;1m"
                      ".........\x1b[1;36m.\x1b[0;1m.........\x1b[1;36m.\x1b[0;1m........."
                      "\x1b[1;36m\xDB\x1b[0;1m\xD7 \r\n"),
            std::string::npos);
}

TEST(Report, PlayerTableEdges) {
  struct Case {
    const char* what;
    int players;
    const char* name;  // given to the last slot
    const char* expected;
  };
  const Case cases[] = {
      {"no players: the dashes run straight into the map", 0, "",
       "-----\r\n\r\n\r\n\r\nCurrent Kultivax Map:"},
      {"a long name is written whole and pushes the line right", 1,
       "Maximilian Fothergill-Ashworth",
       "\r\n[A]   Maximilian Fothergill-Ashworth  07-Mar-1991      42\r\n"},
      {"slot 26 is listed with the letter [", 27, "Last In",
       "\r\n[[]   Last In                   07-Mar-1991      42\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    ClearBoard();
    game.header.playerCount = static_cast<std::int16_t>(c.players);
    for (int slot = 0; slot < c.players; ++slot) SetPlayer(slot, "Who?", "....", 0);
    if (c.players > 0) SetPlayer(c.players - 1, c.name, "07-Mar-1991", 42);
    Report(0);
    EXPECT_NE(fake.ReadFile("KULVARPT.BBS").find(c.expected), std::string::npos);
  }
}

// The glyph of row 3, column 7 (never on a grid line) in the given kind of bulletin.
char GlyphInBulletin(FakePlatform& fake, int kind) {
  Report(kind);
  std::string text = fake.ReadFile(kind ? "KULVARPT.SCR" : "KULVARPT.BBS");
  std::size_t label = text.find(kind ? "\x1b[36m 3\x1b[0;1m \xD7" : " 3 \xD7");
  if (label == std::string::npos) return '?';
  // The label is followed by column 0 (cyan in the ANSI kind), then columns 1 to 6.
  std::size_t column0 = text.find('\xD7', label) + 1;
  std::size_t column1 = kind ? column0 + Cyan('.').size() : column0 + 1;
  return text[column1 + 6];
}

TEST(Report, GlyphsOfSquares) {
  struct Case {
    const char* what;
    std::uint16_t flags;
    std::int16_t owner;
    std::uint16_t options;
    char plain;
    char ansi;
  };
  const Case cases[] = {
      {"empty square", 0, kNoOwner, 0, '.', '.'},
      {"a wall, by the bulletin's kind alone", CELL_WALL, kNoOwner, OPT_SHOWALL, '#', '\xDB'},
      {"a germ of slot 4", 0, 4, OPT_SHOWALL, 'E', 'E'},
      {"an eating germ without show-all stays upper case", CELL_EATING, 4, 0, 'E', 'E'},
      {"an eating germ with show-all is lower case", CELL_EATING, 4, OPT_SHOWALL, 'e', 'e'},
      {"slot 26 eating with show-all", CELL_EATING, 26, OPT_SHOWALL, '{', '{'},
      {"slot 26", 0, 26, 0, '[', '['},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    ClearBoard();
    game.board[3][7] = BoardCell{c.flags, c.owner};
    // The caller's own marks never reach the bulletin.
    ActionMarks[3][7] = CELL_FED;
    currentPlayer = 4;
    doorConfig.options = c.options;
    EXPECT_EQ(GlyphInBulletin(fake, 0), c.plain);
    EXPECT_EQ(GlyphInBulletin(fake, 1), c.ansi);
  }
}

TEST(Report, MapColumnsLineUpWithTheirNumbers) {
  FakePlatform fake;
  SetUpKnownGame();
  Report(0);
  std::string text = fake.ReadFile("KULVARPT.BBS");
  std::size_t tens = text.find("    0         1");
  std::size_t units = text.find("\r\n", tens) + 2;
  std::size_t row14 = text.find("14 \xD7");
  ASSERT_NE(row14, std::string::npos);
  // Column c of the board stands at position c + 4 (column c + 5 counted from 1) of each line.
  EXPECT_EQ(text[tens + 4 + 10], '1');
  EXPECT_EQ(text[tens + 4 + 40], '4');
  EXPECT_EQ(text[units + 4 + 39], '9');
  EXPECT_EQ(text[row14 + 4 + 39], 'C');
  EXPECT_EQ(text[row14 + 3], '\xD7');
  EXPECT_EQ(text[row14 + 4 + 41], '\xD7');
}

TEST(Report, RewritesTheFileWhole) {
  FakePlatform fake;
  SetUpKnownGame();
  Report(1);
  game.header.playerCount = 0;
  Report(1);
  std::string rewritten = fake.ReadFile("KULVARPT.SCR");
  std::filesystem::remove(fake.directory + "/KULVARPT.SCR");
  Report(1);
  EXPECT_EQ(rewritten, fake.ReadFile("KULVARPT.SCR"));
  EXPECT_EQ(rewritten.find("Ann Vesper"), std::string::npos);
}

TEST(Report, UsesTheConfiguredBaseName) {
  FakePlatform fake;
  SetUpKnownGame();
  std::strcpy(doorConfig.reportBase, "GERMS");
  Report(0);
  Report(1);
  EXPECT_TRUE(fake.FileExists("GERMS.BBS"));
  EXPECT_TRUE(fake.FileExists("GERMS.SCR"));
  EXPECT_FALSE(fake.FileExists("KULVARPT.BBS"));
}

TEST(Report, LogsAFileThatCannotBeCreated) {
  FakePlatform fake;
  SetUpKnownGame();
  std::strcpy(doorConfig.reportBase, "nodir/KULVARPT");
  Report(0);
  Report(1);
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[Report] Cannot open file [nodir/KULVARPT.BBS].\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n[Report] Cannot open file [nodir/KULVARPT.SCR].\r\n"), std::string::npos);
}

TEST(Report, LogsAFailedWrite) {
  FakePlatform fake;
  SetUpKnownGame();
  fake.files.failAt = fake.files.operations + 2;  // the open, then the first write
  Report(0);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\n[Report] Cannot write file [KULVARPT.BBS].\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kx::testing
