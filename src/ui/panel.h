// The caller's own figures beside the map, and the list of the game's players.
#pragma once

#include <cstdint>

#include "ui/board_on_screen.h"

namespace kx {

void ShowGermPanel();
// The caller's counts in the game in memory.
PanelCounts PanelCountsNow();
// Redraws in place the lines of the ANSI panel whose counts are no longer those it shows.
void ShowChangedCounts();
void ShowPlayers(std::int16_t slot);

}  // namespace kx
