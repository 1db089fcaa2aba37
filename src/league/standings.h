// This BBS's own standings as the league sees them, built from its game and its winners
// bulletin.
#pragma once

#include "league/league_file.h"
#include "league/league_table.h"

namespace kx {

// The standings of the game in memory: its number, turn and player count, each player's name,
// letter, germs on the board, reserve and the squares holding his germs, and the winners of the
// games this BBS finished as its plain winners bulletin lists them, newest first.
LeagueBbs OwnStandings(const LeagueConfig& config, const DateStamp& today);

// The winners that the plain winners bulletin at `path` lists, newest first, at most `most`.
std::vector<LeagueWinner> WinnersFromBulletin(const char* path, std::size_t most);

}  // namespace kx
