// The league's standings as the BBSes of a league exchange them: each member BBS's game and
// players, and the winners of the games it finished. The league's own files, its packets and the
// screens and bulletins that show it all read and write these records.
#pragma once

#include <cstdint>
#include <vector>

#include "game/state.h"

namespace kx {

// A league's name, a BBS's name and an FTN address ("21:1/100", "21:1/100.2") as stored.
constexpr int kLeagueNameSize = 64;
constexpr int kLeagueBbsNameSize = 64;
constexpr int kFtnAddressSize = 32;

// One player of a member BBS's game.
struct LeaguePlayer {
  char name[kNameSize];
  char letter;         // his letter on that BBS's board
  std::int32_t germs;  // germs on the board
  std::int32_t reserve;
  std::int32_t squares;  // squares of the board that hold his germs
};

// The winner of one game a member BBS finished.
struct LeagueWinner {
  char name[kNameSize];
  char date[kDateTextSize];  // as that BBS's winners bulletin gives it
  std::int32_t germs;
};

// One member BBS as the league knows it: its latest standings and where they came from.
struct LeagueBbs {
  char address[kFtnAddressSize];
  char name[kLeagueBbsNameSize];
  DateStamp standingsDate;  // the date of its latest standings
  std::uint32_t sequence;   // the sequence number of the packet they came in
  std::int16_t gameNumber;
  std::int16_t turn;
  std::int16_t playerCount;
  std::vector<LeaguePlayer> players;
  std::vector<LeagueWinner> winners;  // newest first
};

// The league table: every member BBS's latest standings.
struct LeagueTable {
  char leagueName[kLeagueNameSize];
  std::vector<LeagueBbs> bbses;
};

// True when the game directory holds a league file (KULVA.IBB): only then does a run show the
// league (the menu's L key, the league bulletins).
bool LeagueConfigured();

// Reads the league table the last "/LEAGUE" stored beside the game. False, with `table` empty,
// when there is none yet or it cannot be read.
bool ReadLeagueTable(LeagueTable& table);

}  // namespace kx
