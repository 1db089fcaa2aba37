// The winners' web page: written with the ANSI winners bulletin only when the sysop asks for
// it, every game with its winner in the bulletin's colours, names as text, and what is logged
// when the bulletin cannot be read.
#include "bulletins/winners_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "bulletins/winners.h"
#include "game/state.h"
#include "session/config.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// strncpy fills the rest of the copied range with zeros, so a short name leaves nothing of a
// longer one behind it. WinRpt later finds name and total by the slot number.
void SetPlayer(int slot, const char* name, std::int16_t total) {
  std::strncpy(game.players[slot].name, name, sizeof game.players[slot].name - 1);
  game.players[slot].total = total;
}

// A set makes the result independent of the order in which the directory is read, and comparing it
// whole also reveals files nobody expected, such as an error log.
std::set<std::string> FilesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Game 3 is won by Ann on 7 March, game 4 by Bo on 2 April; both kinds, as a recycle writes them.
void RecordTwoWinners(FakePlatform& fake) {
  // The entry takes its number and date from the header and the clock at the time of the call, so
  // both must be set before WinRpt. The first game runs on the fake clock's starting date.
  game.header.gameNumber = 3;
  SetPlayer(0, "Ann Vesper", 57);
  WinRpt(0, 0);
  WinRpt(1, 0);
  game.header.gameNumber = 4;
  fake.clock.today = {1991, 4, 2};
  // Markup, an ampersand and quotes in a name of 16 characters, to be shown as typed.
  SetPlayer(1, "<b>Bo</b> & 'Co'", 150);
  WinRpt(0, 1);
  WinRpt(1, 1);
}

// One line of the page. The name must be passed already escaped and padded, and the number and
// germs already set to their width. The classes lack "dim" because the bulletin writes these
// colours in bold.
std::string Entry(const char* game, const char* date, const char* germs, const std::string& name) {
  return std::string("<span class=\"red\">Game:") + game + "   </span><span class=\"green\">" +
         date + "</span><span class=\"red\">   Germs:</span><span class=\"yellow\">" + germs +
         "</span><span class=\"red\">   Winner: </span><span class=\"magenta\">" + name +
         "</span>\n";
}

TEST(WinnersPage, ListsEveryGameWithItsWinnerInTheBulletinsColours) {
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  RecordTwoWinners(fake);
  std::string page = fake.ReadFile("KULVAWIN.HTM");
  EXPECT_NE(page.find("<title>Kultivax Winners</title>"), std::string::npos);
  // The bulletin pads a name to 32 places before the page escapes it, so the padding follows the
  // typed length: 32 - 10 for Ann, 32 - 16 for Bo, however long the escaped form becomes.
  std::string padding(32 - 10, ' ');
  std::string bo = "&lt;b&gt;Bo&lt;/b&gt; &amp; &#39;Co&#39;" + std::string(32 - 16, ' ');
  // The match runs from <pre> to </pre>, so it also proves that the screen codes at the head of
  // the bulletin leave nothing behind and that the blank line carries no empty span.
  EXPECT_NE(page.find("<pre>\n<span class=\"red\">Kultivax Winners Report  (Starting "
                      "07-Mar-1991)</span>\n\n" +
                      Entry("  3", "07-Mar-1991", " 57", "Ann Vesper" + padding) +
                      Entry("  4", "02-Apr-1991", "150", bo) + "</pre>\n"),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_FALSE(fake.FileExists("KULVAWIN.HTN"));
}

TEST(WinnersPage, WithoutTheOptionNoPageIsWritten) {
  FakePlatform fake;
  // Other option bits are set on purpose: the page must hang on OPT_WEBPAGES itself, not on the
  // options being non-zero.
  doorConfig.options = 0x3F;
  RecordTwoWinners(fake);
  // The exact set rules out the page, its temporary file and an error log at once.
  EXPECT_EQ(FilesIn(fake.directory), (std::set<std::string>{"KULVAWIN.BBS", "KULVAWIN.SCR"}));
}

TEST(WinnersPage, ThePageGoesWithTheAnsiKind) {
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  SetPlayer(0, "Ann Vesper", 57);
  // The plain kind alone makes no page even with the option on, since the page is made from the
  // ANSI file.
  WinRpt(0, 0);
  EXPECT_FALSE(fake.FileExists("KULVAWIN.HTM"));
  WinRpt(1, 0);
  EXPECT_TRUE(fake.FileExists("KULVAWIN.HTM"));
}

TEST(WinnersPage, ColoursOfTheBulletinBecomeClasses) {
  FakePlatform fake;
  struct Case {
    const char* what;
    std::string bulletin;
    std::string shown;
  };
  // Text before the first colour code is dim white. Bold and colour are kept apart: after "31", a
  // "1" brightens the red and "22" dims it again. In the mixed sequence "5;1;44;36" the 5 and 44
  // are passed over while 1 and 36 still count, giving plain "cyan".
  const Case cases[] = {
      {"without bold a colour is dim", "\x1b[31mA\x1b[1mB\x1b[22mC",
       "<span class=\"dim red\">A</span><span class=\"red\">B</span><span class=\"dim "
       "red\">C</span>"},
      {"a reset and an empty reset give dim white", "\x1b[1;33mA\x1b[0mB\x1b[1;33mC\x1b[mD",
       "<span class=\"yellow\">A</span><span class=\"dim white\">B</span><span "
       "class=\"yellow\">C</span><span class=\"dim white\">D</span>"},
      {"blinking and backgrounds are not shown", "\x1b[5;1;44;36mA",
       "<span class=\"cyan\">A</span>"},
      {"other sequences and control bytes are left out",
       "\x1b[=3h\x1b[2J\x1b[K\x1b[?25mA\a\x1b"
       "B\tC\x1b[1;3",
       "<span class=\"dim white\">ABC</span>"},
      {"line ends close the colour and open it again", "\x1b[1;35mA\nB",
       "<span class=\"magenta\">A</span>\n<span class=\"magenta\">B</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string page = WinnersPageText(c.bulletin);
    // Six is the length of "<pre>\n", so the comparison covers just the converted text, without
    // the page's head and foot.
    std::size_t start = page.find("<pre>\n") + 6;
    EXPECT_EQ(page.substr(start, page.find("</pre>") - start), c.shown);
  }
}

TEST(WinnersPage, LogsABulletinThatCannotBeRead) {
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  std::strcpy(doorConfig.winnersBase, "nodir/KULVAWIN");
  SetPlayer(0, "Ann Vesper", 57);
  // The bulletin cannot be created in a missing directory, yet WinRpt still goes on to the page,
  // which then logs its own failure to read.
  WinRpt(1, 0);
  EXPECT_NE(fake.ReadFile("KULVA.ERR")
                .find("\r\n[WinnersPage] Cannot read file "
                      "[nodir/KULVAWIN.SCR].\r\n"),
            std::string::npos);
  EXPECT_FALSE(fake.FileExists("nodir"));
}

TEST(WinnersPage, LogsAPageThatCannotBeWrittenAndKeepsTheOldOne) {
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  SetPlayer(0, "Ann Vesper", 57);
  // This call leaves a readable bulletin and a first page; the page is then overwritten with a
  // known text so that a later change would show.
  WinRpt(1, 0);
  fake.WriteFile("KULVAWIN.HTM", "old page");
  std::filesystem::create_directory(fake.directory + "/KULVAWIN.HTN");  // stands in the way
  // Called directly, so the bulletin gets no further entry. The directory in the temporary file's
  // place makes the open fail, and the log names the page itself, not the temporary file.
  WinnersPage();
  EXPECT_NE(fake.ReadFile("KULVA.ERR")
                .find("\r\n[WinnersPage] Cannot open file "
                      "[KULVAWIN.HTM].\r\n"),
            std::string::npos);
  EXPECT_EQ(fake.ReadFile("KULVAWIN.HTM"), "old page");
}

}  // namespace
}  // namespace kx::testing
