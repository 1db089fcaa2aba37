// The game report's web page: written with the ANSI bulletin only when the sysop asks for it,
// names shown as text, the player table in its columns, every square of the map with its
// classes, and the log entries when the page cannot be written.
#include "bulletins/report_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bulletins/report.h"
#include "game/state.h"
#include "session/config.h"
#include "support/board_fixture.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// Game 3 at turn 12: three players, two walls (one on a grid line), and two eating germs.
void SetUpKnownGame() {
  // The board and header are globals shared by all the tests, so what an earlier one left must go
  // first.
  ClearBoard();
  game.header.gameNumber = 3;
  game.header.turn = 12;
  game.header.playerCount = 3;
  SetPlayer(0, "Ann Vesper", "06-Mar-1991", 57);
  SetPlayer(1, "Bo", "07-Mar-1991", 0);
  SetPlayer(2, "Cyrus Dell", "....", 1234);
  game.board[0][0].owner = 0;
  // An eating germ has an owner as well as the flag, and the map shows it differently depending on
  // the show-all option. This one is Bo's, and the one at row 7, column 20 is Ann Vesper's.
  game.board[1][2] = BoardCell{CELL_EATING, 1};
  // Column 40 is a tenth column, so this wall also carries the grid class; the one at row 3,
  // column 7 is on no grid line and does not.
  game.board[2][40].flags = CELL_WALL;
  game.board[3][7].flags = CELL_WALL;
  game.board[7][20] = BoardCell{CELL_EATING, 0};
  game.board[14][39].owner = 2;
}

// Comparing the whole set of names also catches files nobody asked for, such as a temporary file
// left behind.
std::set<std::string> FilesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

struct Square {
  std::string classes;
  std::string glyph;
};

// The squares of the page's map, row by row: the spans inside each row whose classes name
// what stands on a square.
std::vector<std::vector<Square>> MapSquares(const std::string& page) {
  std::vector<std::vector<Square>> rows;
  const std::string rowStart = "<span class=\"row\">";
  for (std::size_t at = page.find(rowStart); at != std::string::npos;
       at = page.find(rowStart, at + 1)) {
    // The row is cut at its line end, so the search for squares below cannot run on into the next
    // row.
    std::string line = page.substr(at, page.find('\n', at) - at);
    std::vector<Square> squares;
    const std::string open = "<span class=\"";
    // The search starts behind the row's own opening span, which would otherwise match as well.
    for (std::size_t s = line.find(open, rowStart.size()); s != std::string::npos;
         s = line.find(open, s + 1)) {
      std::size_t classesEnd = line.find('"', s + open.size());
      std::string classes = line.substr(s + open.size(), classesEnd - s - open.size());
      // Steps over the closing quote and the ">" to the first byte of the square's text.
      std::size_t textStart = classesEnd + 2;
      std::string glyph = line.substr(textStart, line.find("</span>", textStart) - textStart);
      for (const char* kind : {"wall", "empty", "germ", "eating"}) {
        // The kind has to stand at the start of the classes, so "wall grid" counts as a wall,
        // while the coloured spans of the row labels are left out. No kind begins another, so a
        // square is added once.
        if (classes.rfind(kind, 0) == 0) squares.push_back({classes, glyph});
      }
    }
    // A row without squares is still added, so an index into the result remains the row's number
    // on the map.
    rows.push_back(squares);
  }
  return rows;
}

TEST(ReportPage, WithoutTheOptionNoPageIsWrittenAndTheBulletinsStayAsTheyWere) {
  FakePlatform fake;
  SetUpKnownGame();
  // Both halves use the same other options and differ only in OPT_WEBPAGES, so a change in the
  // bulletins could come only from the page.
  doorConfig.options = 0x3F;
  Report(0);
  Report(1);
  EXPECT_EQ(FilesIn(fake.directory), (std::set<std::string>{"KULVARPT.BBS", "KULVARPT.SCR"}));
  std::string plain = fake.ReadFile("KULVARPT.BBS");
  std::string ansi = fake.ReadFile("KULVARPT.SCR");

  doorConfig.options = 0x3F | OPT_WEBPAGES;
  Report(0);
  EXPECT_FALSE(fake.FileExists("KULVARPT.HTM"));  // the page goes with the ANSI kind
  Report(1);
  EXPECT_EQ(FilesIn(fake.directory),
            (std::set<std::string>{"KULVARPT.BBS", "KULVARPT.SCR", "KULVARPT.HTM"}));
  // Both bulletins were written again with the option on, and must match the first pair byte for
  // byte.
  EXPECT_EQ(fake.ReadFile("KULVARPT.BBS"), plain);
  EXPECT_EQ(fake.ReadFile("KULVARPT.SCR"), ansi);
  EXPECT_EQ(fake.ReadFile("KULVARPT.HTM"), ReportPageText());
}

TEST(ReportPage, ThePageGoesToTheConfiguredPlaceEvenWhenTheBulletinCannot) {
  FakePlatform fake;
  SetUpKnownGame();
  doorConfig.options = OPT_WEBPAGES;
  std::filesystem::create_directory(fake.directory + "/www");
  // The base is a path without an extension, taken from the game's directory; the bulletin and the
  // page add their own.
  std::strcpy(doorConfig.reportBase, "www/GERMS");
  Report(1);
  EXPECT_EQ(FilesIn(fake.directory + "/www"), (std::set<std::string>{"GERMS.SCR", "GERMS.HTM"}));
  // A folder that refuses the ANSI bulletin (here: a folder of that name) still gets the page.
  std::filesystem::remove(fake.directory + "/www/GERMS.SCR");
  std::filesystem::create_directory(fake.directory + "/www/GERMS.SCR");
  // The page of the first run must go, or finding it afterwards would prove nothing.
  std::filesystem::remove(fake.directory + "/www/GERMS.HTM");
  Report(1);
  EXPECT_TRUE(fake.FileExists("www/GERMS.HTM"));
}

TEST(ReportPage, NamesAreTextNeverMarkup) {
  FakePlatform fake;
  SetUpKnownGame();
  // Both the name and the date hold markup, so the two columns are checked for escaping in one
  // line.
  SetPlayer(0, "<script>alert(1)</script>&", "<i>x</i>", 57);
  std::strcpy(doorConfig.bbsName, "Bo's <b>BBS</b>");
  std::string page = ReportPageText();
  // Padding counts the characters as shown, not their entities: the 8 characters of the date text
  // are set right in 11 columns, so 3 blanks join the 2 between the columns.
  EXPECT_NE(page.find("[A]   &lt;script&gt;alert(1)&lt;/script&gt;&amp;     &lt;i&gt;x&lt;/i&gt;"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>Bo&#39;s &lt;b&gt;BBS&lt;/b&gt;</h1>"), std::string::npos);
  // Nothing here may appear anywhere in the page, so the page's own markup must do without these
  // tags and without a bare apostrophe.
  for (const char* markup : {"<script", "<i>", "<b>", "'"})
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
}

TEST(ReportPage, PlayerTableKeepsItsColumns) {
  struct Case {
    const char* what;
    const char* name;
    const char* line;
  };
  // The name column is 24 wide with two blanks behind it. "Ann Vesper" has 10 characters and so 16
  // blanks follow, whereas the 30 of the long name push the rest of its line to the right. The
  // line breaks at both ends make sure a whole line is matched.
  const Case cases[] = {
      {"a short name is padded", "Ann Vesper",
       "\n[A]   Ann Vesper                06-Mar-1991      57\n"},
      {"control bytes take no column", "Ann\a\x1b Vesper",
       "\n[A]   Ann Vesper                06-Mar-1991      57\n"},
      {"a code page 437 letter takes one column", "Ren\x82",
       "\n[A]   Ren\xC3\xA9                      06-Mar-1991      57\n"},
      {"a long name is written whole", "Maximilian Fothergill-Ashworth",
       "\n[A]   Maximilian Fothergill-Ashworth  06-Mar-1991      57\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    SetUpKnownGame();
    SetPlayer(0, c.name, "06-Mar-1991", 57);
    EXPECT_NE(ReportPageText().find(c.line), std::string::npos);
  }
}

TEST(ReportPage, HeadingAndTableOfAKnownGame) {
  FakePlatform fake;
  SetUpKnownGame();
  std::string page = ReportPageText();
  // The heading and table are looked for as one text, so their order and the blank lines between
  // them are checked too. The date "...." shows that the column is set right: seven blanks fill it
  // up to 11.
  EXPECT_NE(page.find("<pre>\n<span class=\"red\">Kultivax (Revision 0.71)  Mar 12 1991</span>\n"
                      "<span class=\"red\">" +
                      std::string(kNoticeLine) +
                      "</span>\n\n\n\n"
                      "<span class=\"yellow\">  Kultivax Report 07-Mar-1991   Game: 3   Turn: "
                      "12</span>\n\n"
                      "<span class=\"cyan\">Germ  Player Name               Last Played   "
                      "Germs</span>\n"
                      "<span class=\"blue\">----  -----------               -----------   "
                      "-----</span>\n"
                      "[A]   Ann Vesper                06-Mar-1991      57\n"
                      "[B]   Bo                        07-Mar-1991       0\n"
                      "[C]   Cyrus Dell                       ....    1234\n"
                      "\n\n\nCurrent Kultivax Map:\n"),
            std::string::npos);
}

TEST(ReportPage, NoPlayersAndAFullGameBothRender) {
  // The two ends of the range: a table with no lines, and one with every slot taken.
  for (int players : {0, kSlots}) {
    SCOPED_TRACE(players);
    FakePlatform fake;
    ClearBoard();
    game.header.playerCount = static_cast<std::int16_t>(players);
    for (int slot = 0; slot < players; ++slot) {
      char name[24];
      std::snprintf(name, sizeof name, "Player %d", slot + 1);
      SetPlayer(slot, name, "07-Mar-1991", static_cast<std::int16_t>(slot));
      // Each slot has a column of its own, so no germ overwrites another although the row numbers
      // start again after kRows.
      game.board[slot % kRows][slot].owner = static_cast<std::int16_t>(slot);
    }
    std::string page = ReportPageText();
    // The marker is 13 characters long: five dashes, the seven of the closing tag and the line
    // break. What follows is the first player's line, or the map heading when there are no
    // players.
    std::string table = page.substr(page.find("-----</span>\n") + 13);
    table = table.substr(0, table.find("\n\n\nCurrent Kultivax Map:"));
    if (players == 0) {
      EXPECT_EQ(table, "");
    } else {
      EXPECT_EQ(table.rfind("[A]   Player 1  ", 0), 0u);
      // The letters go on from "A" by slot number, so slot 26, the 27th player, gets the character
      // after "Z", which is "[".
      EXPECT_NE(table.find("\n[[]   Player 27                 07-Mar-1991      26"),
                std::string::npos);
      // The cut above leaves the last player's own line break in the table, so the breaks equal
      // the players.
      EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), kSlots);  // a line each
    }
    auto rows = MapSquares(page);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (const auto& row : rows) EXPECT_EQ(row.size(), static_cast<std::size_t>(kCols));
    if (players == kSlots) {
      // Slot 26 was put in column 26, so the map must use the same character past "Z" as the
      // table.
      EXPECT_EQ(rows[26 % kRows][26].glyph, "[");
    }
    EXPECT_NE(page.find("</pre>\n</main>\n</body>\n</html>\n"), std::string::npos);
  }
}

// The expected square of the known game: its kind and glyph, with "grid" on every tenth column
// and every fifth row.
Square KnownSquare(int r, int c, bool showAll) {
  // Plain texts until the end: GCC 12's optimiser warns falsely about assigning them to strings.
  const char* kind = "empty";
  const char* glyph = ".";
  // The two walls of SetUpKnownGame; the glyph is the full block U+2588 in UTF-8.
  if ((r == 2 && c == 40) || (r == 3 && c == 7)) {
    kind = "wall";
    glyph = "\xE2\x96\x88";
  }
  if (r == 0 && c == 0) kind = "germ", glyph = "A";
  if (r == 14 && c == 39) kind = "germ", glyph = "C";
  // With show-all an eating germ has its own class and its owner's letter in lower case. Without
  // it, class and letter are those of an ordinary germ, so the page does not give it away.
  if (r == 1 && c == 2) kind = showAll ? "eating" : "germ", glyph = showAll ? "b" : "B";
  if (r == 7 && c == 20) kind = showAll ? "eating" : "germ", glyph = showAll ? "a" : "A";
  // Column 40 makes the first wall "wall grid" and row 0 makes the corner germ "germ grid", while
  // the germ at row 14, column 39 is plain "germ".
  bool grid = c % 10 == 0 || r % 5 == 0;
  return {grid ? std::string(kind) + " grid" : std::string(kind), glyph};
}

TEST(ReportPage, EverySquareOfTheMapWithItsClasses) {
  for (bool showAll : {false, true}) {
    SCOPED_TRACE(showAll ? "show-all: eating germs in lower case" : "eating germs hidden");
    FakePlatform fake;
    SetUpKnownGame();
    // The options are set outright in both passes, so the second does not depend on what the first
    // left.
    doorConfig.options = showAll ? OPT_SHOWALL : 0;
    currentPlayer = 0;  // the caller's own eating germs are no exception in the report
    auto rows = MapSquares(ReportPageText());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (int r = 0; r < kRows; ++r) {
      // ASSERT stops the test here when a row is short, before the loop below would index past its
      // end.
      ASSERT_EQ(rows[r].size(), static_cast<std::size_t>(kCols)) << "row " << r;
      for (int c = 0; c < kCols; ++c) {
        Square expected = KnownSquare(r, c, showAll);
        EXPECT_EQ(rows[r][c].classes, expected.classes) << r << "," << c;
        EXPECT_EQ(rows[r][c].glyph, expected.glyph) << r << "," << c;
      }
    }
  }
}

TEST(ReportPage, MapFrameRulerAndRowLabels) {
  FakePlatform fake;
  SetUpKnownGame();
  std::string page = ReportPageText();
  std::string units;
  // Four groups of ten cover columns 0 to 39, and the single 0 added after the loop stands for
  // column 40, the last one.
  for (int c = 0; c < 40; c += 10)
    units += "<span class=\"red\">0</span><span class=\"cyan\">123456789</span>";
  units += "<span class=\"red\">0</span>";
  EXPECT_NE(page.find("\n    <span class=\"red\">0         1         2         3         4    "
                      "     </span>\n    " +
                      units + "\n"),
            std::string::npos);
  const std::string top = "\xE2\x95\x94\xE2\x95\xAA";  // the corner, then the first tenth mark
  EXPECT_NE(page.find("\n   " + top), std::string::npos);
  // Labels are two characters wide and coloured like the grid: 5 is a fifth row and red, 14 is not
  // and stays cyan.
  EXPECT_NE(page.find("<span class=\"row\"><span class=\"red\"> 5</span> \xE2\x95\xAB<span"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"row\"><span class=\"cyan\">14</span> \xE2\x95\xAB<span"),
            std::string::npos);
  // Each row ends in the right frame and a blank, as the bulletin's rows do.
  EXPECT_NE(page.find("</span>\xE2\x95\xAB </span>\n   \xE2\x95\x9A"), std::string::npos);
}

TEST(ReportPage, LogsAPageThatCannotBeWrittenAndGoesOn) {
  FakePlatform fake;
  SetUpKnownGame();
  doorConfig.options = OPT_WEBPAGES;
  // The folder nodir does not exist, so the page cannot be opened, and Report has to return all
  // the same for the test to reach its checks.
  std::strcpy(doorConfig.reportBase, "nodir/KULVARPT");
  Report(1);
  EXPECT_NE(fake.ReadFile("KULVA.ERR")
                .find("\r\n[ReportPage] Cannot open file "
                      "[nodir/KULVARPT.HTM].\r\n"),
            std::string::npos);

  std::strcpy(doorConfig.reportBase, "KULVARPT");
  fake.WriteFile("KULVARPT.HTM", "old page");
  // The failure is set relative to the operations counted so far, so nothing that touches files
  // may come between this line and the call.
  fake.files.failAt = fake.files.operations + 2;  // the temporary file's open, then its write
  // Called directly and not through Report, whose bulletin would use up file operations first and
  // move the failure away from the page's write.
  ReportPage();
  EXPECT_NE(
      fake.ReadFile("KULVA.ERR").find("\r\n[ReportPage] Cannot write file [KULVARPT.HTM].\r\n"),
      std::string::npos);
  // The new text goes to a temporary file first, so a failed write leaves the earlier page whole.
  EXPECT_EQ(fake.ReadFile("KULVARPT.HTM"), "old page");
}

}  // namespace
}  // namespace kx::testing
