// Small helpers that set up a game in memory for the bulletin tests: an empty board and a
// player slot with its name, last-played date and germ total.
#pragma once

#include <cstdint>
#include <cstdio>

#include "game/state.h"

namespace kx::testing {

inline void ClearBoard() {
  for (auto& row : game.board) {
    for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
  }
}

inline void SetPlayer(int slot, const char* name, const char* lastPlayed, std::int16_t total) {
  PlayerRecord& player = game.players[slot];
  std::snprintf(player.name, sizeof player.name, "%s", name);
  std::snprintf(player.lastPlayed, sizeof player.lastPlayed, "%s", lastPlayed);
  player.total = total;
}

}  // namespace kx::testing
