// The league table as text for callers: the members and the date of their last standings, every
// player of the league ranked by germs, each BBS's game and the league's winners, newest first.
// The bulletins and the door's league screen show the same text.
#pragma once

#include <string>

#include "league/league_table.h"

namespace kx {

// The table's text, its lines ended by "\n" and none wider than 79 columns; with `ansi` in the
// ANSI colours. Every BBS of a league holds the same table and so shows the same text.
std::string LeagueText(const LeagueTable& table, bool ansi);

}  // namespace kx
