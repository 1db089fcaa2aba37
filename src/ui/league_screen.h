// The league table on the caller's screen: the menu's L key, offered only when the game
// directory belongs to a league.
#pragma once

#include <functional>

#include "league/league_table.h"

namespace kx {

// True when the menu offers the league: the game directory belongs to one.
bool LeagueOffered();

// Shows the league table in the caller's ANSI mode, paged like the help text. When no standings
// have arrived yet, says so on line 23 and pauses. True when the table filled the screen, which
// then wants the map drawn again.
bool ShowLeague();

// Where the screen learns of the league. Empty functions are the league's own files
// (LeagueConfigured, ReadLeagueTable); a test puts its own in their place.
struct LeagueSource {
  std::function<bool()> configured;
  std::function<bool(LeagueTable&)> read;
};

// For tests: takes the league from `source` from now on; an empty source gives back the
// league's own files.
void UseLeagueSource(LeagueSource source);

}  // namespace kx
