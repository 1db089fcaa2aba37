// The league bulletins: the league table for the BBS's callers, plain (KULVALG.BBS), in ANSI
// colours (KULVALG.SCR) and, with web pages on, as a web page (KULVALG.HTM).
#pragma once

#include "league/league_table.h"

namespace kx {

// Writes the league bulletins from `table`, as the game report's pair is written.
void WriteLeagueBulletins(const LeagueTable& table);

}  // namespace kx
