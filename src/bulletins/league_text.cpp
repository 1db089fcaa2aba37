// The league table as text for callers. Every field of the table is a stored text of its own
// size, filtered when it entered the table; it is written as an argument cut to its column,
// never as a format. The ranking and the winners are ordered by their values alone, so every
// BBS that holds the same table writes the same bytes.
#include "bulletins/league_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/screen_kit.h"

namespace kx {
namespace {

constexpr const char* kTitleColour = "\x1b[1;33m";
constexpr const char* kHeadingColour = "\x1b[1;36m";
constexpr const char* kRuleColour = "\x1b[1;34m";
constexpr const char* kNormal = "\x1b[0;1m";

// The columns a name is cut to in the ranking, the games and the winners.
constexpr int kNameColumns = 24;

void AppendColour(std::string& text, bool ansi, const char* colour) {
  if (ansi) text += colour;
}

// A heading and its rule under it, in their colours.
void AppendHeading(std::string& text, bool ansi, const char* heading, const char* rule) {
  text += '\n';
  AppendColour(text, ansi, kHeadingColour);
  text += heading;
  text += '\n';
  AppendColour(text, ansi, kRuleColour);
  text += rule;
  text += '\n';
  AppendColour(text, ansi, kNormal);
}

// A date as the bulletins write dates, "07-Mar-1991"; "..." when it is no date.
void DateText(const DateStamp& stamp, char (&text)[kDateTextSize]) {
  if (stamp.month < 1 || stamp.month > 12) {
    std::snprintf(text, sizeof text, "...");
    return;
  }
  char date[32];
  std::snprintf(date, sizeof date, "%02u-%.3s-%04u", static_cast<unsigned>(stamp.day % 100u),
                MonthNames[stamp.month], static_cast<unsigned>(stamp.year) % 10000u);
  std::snprintf(text, sizeof text, "%.11s", date);
}

// A winners bulletin's date, "07-Mar-1991", as a number that grows with the date (19910307);
// 0 for a text that is no such date, which so sorts after every date.
int DateOrder(const char* text) {
  unsigned day = 0;
  unsigned year = 0;
  char month[4] = "";
  if (std::sscanf(text, "%2u-%3[A-Za-z]-%4u", &day, month, &year) != 3) return 0;
  for (int m = 1; m <= 12; ++m)
    if (std::strncmp(month, MonthNames[m], 3) == 0)
      return static_cast<int>(year * 10000 + m * 100 + day);
  return 0;
}

// One player of the league and the BBS he plays on (its place in the table).
struct RankedPlayer {
  const LeaguePlayer* player;
  std::size_t bbs;
};

int CompareNames(const char* a, const char* b) {
  return std::strncmp(a, b, kNameSize);
}

// More germs first, then more squares, then the BBS's place in the table, then the name and the
// letter, so no two players ever tie.
bool RanksBefore(const RankedPlayer& a, const RankedPlayer& b) {
  if (a.player->germs != b.player->germs) return a.player->germs > b.player->germs;
  if (a.player->squares != b.player->squares) return a.player->squares > b.player->squares;
  if (a.bbs != b.bbs) return a.bbs < b.bbs;
  int names = CompareNames(a.player->name, b.player->name);
  if (names != 0) return names < 0;
  return static_cast<unsigned char>(a.player->letter) <
         static_cast<unsigned char>(b.player->letter);
}

std::vector<RankedPlayer> Ranking(const LeagueTable& table) {
  std::vector<RankedPlayer> ranking;
  for (std::size_t bbs = 0; bbs < table.bbses.size(); ++bbs)
    for (const LeaguePlayer& player : table.bbses[bbs].players) ranking.push_back({&player, bbs});
  std::sort(ranking.begin(), ranking.end(), RanksBefore);
  return ranking;
}

void AppendTitle(std::string& text, bool ansi, const LeagueTable& table) {
  char line[kTextBufferSize];
  AppendColour(text, ansi, kTitleColour);
  // The league's name is cut where the line would pass 79 columns.
  std::snprintf(line, sizeof line, "\n  Kultivax League: %.60s\n", table.leagueName);
  text += line;
  AppendColour(text, ansi, kNormal);
}

void AppendMembers(std::string& text, bool ansi, const LeagueTable& table) {
  AppendHeading(text, ansi, "Member BBS                        Address                  Standings",
                "----------                        -------                  ---------");
  char line[kTextBufferSize];
  for (const LeagueBbs& bbs : table.bbses) {
    char date[kDateTextSize];
    DateText(bbs.standingsDate, date);
    std::snprintf(line, sizeof line, "%-32.32s  %-23.23s  %s\n", bbs.name, bbs.address, date);
    text += line;
  }
}

void AppendRanking(std::string& text, bool ansi, const LeagueTable& table) {
  AppendHeading(text, ansi,
                "Rank  Player Name               BBS                         Germs  Squares",
                "----  -----------               ---                         -----  -------");
  char line[kTextBufferSize];
  int rank = 0;
  for (const RankedPlayer& ranked : Ranking(table)) {
    std::snprintf(line, sizeof line, "%4d  %-*.*s  %-*.*s  %7d  %7d\n", ++rank, kNameColumns,
                  kNameColumns, ranked.player->name, kNameColumns, kNameColumns,
                  table.bbses[ranked.bbs].name, ranked.player->germs, ranked.player->squares);
    text += line;
  }
}

// The BBS's leader: its first player in the league's ranking; null when it has none.
const LeaguePlayer* Leader(const LeagueBbs& bbs) {
  const LeaguePlayer* leader = nullptr;
  for (const LeaguePlayer& player : bbs.players)
    if (!leader || RanksBefore({&player, 0}, {leader, 0})) leader = &player;
  return leader;
}

void AppendGames(std::string& text, bool ansi, const LeagueTable& table) {
  AppendHeading(text, ansi, "BBS                           Game   Turn  Players  Leader",
                "---                           ----   ----  -------  ------");
  char line[kTextBufferSize];
  for (const LeagueBbs& bbs : table.bbses) {
    const LeaguePlayer* leader = Leader(bbs);
    std::snprintf(line, sizeof line, "%-*.*s  %5d  %5d  %7d  %.*s\n", kNameColumns + 3,
                  kNameColumns + 3, bbs.name, bbs.gameNumber, bbs.turn, bbs.playerCount,
                  kNameColumns, leader ? leader->name : "-");
    text += line;
  }
}

// One winner of the league and the BBS whose game he won.
struct LeagueWin {
  const LeagueWinner* winner;
  std::size_t bbs;
  int date;
};

// Every BBS's winners together, newest first; winners of one day keep the order of the BBSes
// in the table and each BBS's own order.
std::vector<LeagueWin> Winners(const LeagueTable& table) {
  std::vector<LeagueWin> winners;
  for (std::size_t bbs = 0; bbs < table.bbses.size(); ++bbs)
    for (const LeagueWinner& winner : table.bbses[bbs].winners)
      winners.push_back({&winner, bbs, DateOrder(winner.date)});
  std::stable_sort(winners.begin(), winners.end(),
                   [](const LeagueWin& a, const LeagueWin& b) { return a.date > b.date; });
  return winners;
}

void AppendWinners(std::string& text, bool ansi, const LeagueTable& table) {
  AppendHeading(text, ansi,
                "Date         Winner                    BBS                         Germs",
                "----         ------                    ---                         -----");
  char line[kTextBufferSize];
  for (const LeagueWin& win : Winners(table)) {
    std::snprintf(line, sizeof line, "%-11.11s  %-*.*s  %-*.*s  %6d\n", win.winner->date,
                  kNameColumns, kNameColumns, win.winner->name, kNameColumns + 1, kNameColumns + 1,
                  table.bbses[win.bbs].name, win.winner->germs);
    text += line;
  }
}

}  // namespace

std::string LeagueText(const LeagueTable& table, bool ansi) {
  std::string text;
  AppendTitle(text, ansi, table);
  AppendMembers(text, ansi, table);
  AppendRanking(text, ansi, table);
  AppendGames(text, ansi, table);
  AppendWinners(text, ansi, table);
  text += '\n';
  return text;
}

}  // namespace kx
