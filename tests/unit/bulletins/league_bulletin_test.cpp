// The league bulletins: the whole plain bulletin of a small league (the ranking across BBSes and
// its ties, a member with old standings, the winners newest first, long names cut), the ANSI
// kind as the same text in colours, the folder they go to, the web page and what is logged when
// a file cannot be written.
#include "bulletins/league_bulletin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "bulletins/league_text.h"
#include "session/config.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/league_fixture.h"
#ifndef _WIN32
#include "support/tools.h"  // outside programs are run on Linux alone
#endif

namespace kx::testing {
namespace {

// The text without its escape sequences ("ESC [" up to the letter ending it).
std::string WithoutSequences(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\x1b') {
      out += text[at];
      continue;
    }
    while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  }
  return out;
}

// The plain bulletin of the small league as it stands on disk.
const char* const kSmallLeague =
    "\f\r\n"
    "  Kultivax League: Northern Germ League\r\n"
    "\r\n"
    "Member BBS                        Address                  Standings\r\n"
    "----------                        -------                  ---------\r\n"
    "Harbour BBS                       21:1/100                 07-Mar-1991\r\n"
    "Moorland Online                   21:1/200.5               20-Feb-1991\r\n"
    "\r\n"
    "Rank  Player Name               BBS                         Germs  Squares\r\n"
    "----  -----------               ---                         -----  -------\r\n"
    "   1  Cy                        Moorland Online                50       25\r\n"
    "   2  Ann Vesper                Harbour BBS                    50       20\r\n"
    "   3  Bo                        Harbour BBS                    30       15\r\n"
    "   4  Al                        Moorland Online                30       15\r\n"
    "   5  Dee                       Moorland Online                30       15\r\n"
    "   6  Maximilian Bartholomew F  Moorland Online                10        5\r\n"
    "\r\n"
    "BBS                           Game   Turn  Players  Leader\r\n"
    "---                           ----   ----  -------  ------\r\n"
    "Harbour BBS                      3     12        2  Ann Vesper\r\n"
    "Moorland Online                  5      2        4  Cy\r\n"
    "\r\n"
    "Date         Winner                    BBS                         Germs\r\n"
    "----         ------                    ---                         -----\r\n"
    "02-Apr-1991  Ann Vesper                Harbour BBS                   150\r\n"
    "15-Mar-1991  Cy                        Moorland Online               155\r\n"
    "07-Jan-1991  Bo                        Harbour BBS                   140\r\n"
    "07-Jan-1991  Eve                       Moorland Online               120\r\n"
    "\r\n";

TEST(LeagueBulletins, ThePlainKindRanksTheWholeLeague) {
  FakePlatform fake;
  WriteLeagueBulletins(SmallLeague());
  EXPECT_EQ(fake.ReadFile("KULVALG.BBS"), kSmallLeague);
}

TEST(LeagueBulletins, TheAnsiKindIsThePlainTextInColours) {
  FakePlatform fake;
  WriteLeagueBulletins(SmallLeague());
  std::string ansi = fake.ReadFile("KULVALG.SCR");
  ASSERT_EQ(ansi.rfind("\x1b[=3h\x1b[0;1m\x1b[2J", 0), 0u);
  EXPECT_NE(ansi.find("\x1b[1;36mRank  Player Name"), std::string::npos);
  EXPECT_EQ(WithoutSequences(ansi), kSmallLeague + 1);  // without the plain kind's form feed
}

// Every BBS of the league holds the same table, but not its players in the same order: the
// ranking, the leaders and the winners of one day come out the same whatever that order.
TEST(LeagueBulletins, TheRankingDoesNotDependOnTheOrderPlayersArriveIn) {
  FakePlatform fake;
  LeagueTable reversed = SmallLeague();
  for (LeagueBbs& bbs : reversed.bbses) std::reverse(bbs.players.begin(), bbs.players.end());
  EXPECT_EQ(LeagueText(reversed, false), LeagueText(SmallLeague(), false));
}

TEST(LeagueBulletins, LongNamesAreCutToFitTheScreen) {
  FakePlatform fake;
  LeagueTable table = SmallLeague();
  std::string longest(kLeagueBbsNameSize - 1, 'W');
  std::snprintf(table.leagueName, sizeof table.leagueName, "%s", longest.c_str());
  std::snprintf(table.bbses[0].name, sizeof table.bbses[0].name, "%s", longest.c_str());
  std::snprintf(table.bbses[0].address, sizeof table.bbses[0].address, "32767:32767/32767.32767");
  table.bbses[0].players[0].germs = -2000000000;
  table.bbses[0].winners[0].germs = 2000000000;
  for (bool ansi : {false, true}) {
    std::string text = WithoutSequences(LeagueText(table, ansi));
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  }
}

TEST(LeagueBulletins, GoInTheFolderOfTheReportBulletins) {
  FakePlatform fake;
  std::filesystem::create_directory(fake.directory + "/bulletins");
  std::strcpy(doorConfig.reportBase, "bulletins/KULVARPT");
  WriteLeagueBulletins(SmallLeague());
  EXPECT_EQ(fake.ReadFile("bulletins/KULVALG.BBS"), kSmallLeague);
  EXPECT_TRUE(fake.FileExists("bulletins/KULVALG.SCR"));
  EXPECT_FALSE(fake.FileExists("bulletins/KULVALG.HTM"));
  EXPECT_FALSE(fake.FileExists("KULVALG.BBS"));
}

TEST(LeagueBulletins, AFileThatCannotBeWrittenIsLoggedAndToldWithoutACaller) {
  FakePlatform fake;
  runState.withoutCaller = true;
  std::strcpy(doorConfig.reportBase, "nodir/KULVARPT");
  WriteLeagueBulletins(SmallLeague());
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[League] Cannot open file [nodir/KULVALG.BBS].\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n[League] Cannot open file [nodir/KULVALG.SCR].\r\n"), std::string::npos);
  EXPECT_NE(fake.standardError.text.find("cannot open the bulletin nodir/KULVALG.BBS"),
            std::string::npos);
}

TEST(LeagueBulletins, AFailedWriteIsLogged) {
  FakePlatform fake;
  fake.files.failAt = fake.files.operations + 2;  // the open, then the first write
  WriteLeagueBulletins(SmallLeague());
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\n[League] Cannot write file [KULVALG.BBS].\r\n"),
            std::string::npos);
}

TEST(LeaguePage, WithWebPagesTheAnsiBulletinIsAlsoAPage) {
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  LeagueTable table = SmallLeague();
  std::snprintf(table.bbses[1].players[1].name, kNameSize, "<b>Cy</b> & 'Co'");
  WriteLeagueBulletins(table);
  std::string page = fake.ReadFile("KULVALG.HTM");
  EXPECT_NE(page.find("<title>Kultivax League</title>"), std::string::npos);
  EXPECT_NE(page.find("\n<span class=\"white\">   1  &lt;b&gt;Cy&lt;/b&gt; &amp; &#39;Co&#39;"),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_FALSE(fake.FileExists("KULVALG.HTN"));
}

#ifndef _WIN32
TEST(LeaguePage, PassesAnHtmlChecker) {
  std::string tidy = FindTool("tidy");
  if (tidy.empty()) GTEST_SKIP() << "tidy (Debian package tidy) is not installed";
  FakePlatform fake;
  doorConfig.options = OPT_WEBPAGES;
  std::strcpy(doorConfig.bbsName, "The <Harbour> & Co");
  WriteLeagueBulletins(SmallLeague());
  // With -errors tidy prints its errors and warnings and not the page.
  ToolRun checked = RunTool({tidy, "-errors", "-quiet", "KULVALG.HTM"}, fake.directory, 30000);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.output, "");
}
#endif

}  // namespace
}  // namespace kx::testing
