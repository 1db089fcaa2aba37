// The caller's own figures beside the map, and the list of the game's players.
#pragma once

#include <cstdint>

namespace kx {

void ShowGermPanel();
void ShowPlayers(std::int16_t slot);

}  // namespace kx
