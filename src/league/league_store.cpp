// The league table stored beside the game by the last "/LEAGUE", and whether this game directory
// belongs to a league at all.
#include "league/league_table.h"

namespace kx {

bool LeagueConfigured() {
  return false;
}

bool ReadLeagueTable(LeagueTable& table) {
  table = LeagueTable{};
  return false;
}

}  // namespace kx
