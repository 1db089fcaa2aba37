// A small league table for the tests of the league's bulletins and screen: two member BBSes,
// the second with older standings, players whose germs and squares tie across and within the
// BBSes, a name too long for its column, and winners of both BBSes on the same and other days.
#pragma once

#include <cstdio>

#include "league/league_table.h"

namespace kx::testing {

inline LeaguePlayer LeaguePlayerOf(const char* name, char letter, int germs, int squares) {
  LeaguePlayer player{};
  std::snprintf(player.name, sizeof player.name, "%s", name);
  player.letter = letter;
  player.germs = germs;
  player.reserve = 3;
  player.squares = squares;
  return player;
}

inline LeagueWinner LeagueWinnerOf(const char* name, const char* date, int germs) {
  LeagueWinner winner{};
  std::snprintf(winner.name, sizeof winner.name, "%s", name);
  std::snprintf(winner.date, sizeof winner.date, "%s", date);
  winner.germs = germs;
  return winner;
}

inline LeagueBbs LeagueBbsOf(const char* address, const char* name, DateStamp date,
                             std::int16_t gameNumber, std::int16_t turn) {
  LeagueBbs bbs{};
  std::snprintf(bbs.address, sizeof bbs.address, "%s", address);
  std::snprintf(bbs.name, sizeof bbs.name, "%s", name);
  bbs.standingsDate = date;
  bbs.gameNumber = gameNumber;
  bbs.turn = turn;
  return bbs;
}

// Harbour BBS (standings of 7 March 1991) and Moorland Online, whose last standings came on 20
// February. Ann and Cy tie on germs, Cy has more squares; Bo, Al and Dee tie on germs and
// squares, Bo's BBS comes first, Al's name before Dee's.
inline LeagueTable SmallLeague() {
  LeagueTable table{};
  std::snprintf(table.leagueName, sizeof table.leagueName, "%s", "Northern Germ League");
  LeagueBbs harbour = LeagueBbsOf("21:1/100", "Harbour BBS", {1991, 7, 3}, 3, 12);
  harbour.players = {LeaguePlayerOf("Bo", 'A', 30, 15), LeaguePlayerOf("Ann Vesper", 'B', 50, 20)};
  harbour.playerCount = 2;
  harbour.winners = {LeagueWinnerOf("Ann Vesper", "02-Apr-1991", 150),
                     LeagueWinnerOf("Bo", "07-Jan-1991", 140)};
  LeagueBbs moorland = LeagueBbsOf("21:1/200.5", "Moorland Online", {1991, 20, 2}, 5, 2);
  moorland.players = {LeaguePlayerOf("Dee", 'A', 30, 15), LeaguePlayerOf("Cy", 'B', 50, 25),
                      LeaguePlayerOf("Maximilian Bartholomew Fitzgera", 'C', 10, 5),
                      LeaguePlayerOf("Al", 'D', 30, 15)};
  moorland.playerCount = 4;
  moorland.winners = {LeagueWinnerOf("Cy", "15-Mar-1991", 155),
                      LeagueWinnerOf("Eve", "07-Jan-1991", 120)};
  table.bbses = {harbour, moorland};
  return table;
}

}  // namespace kx::testing
