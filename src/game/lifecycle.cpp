// New games, player admission and ranking. (Placeholder until the game world lands.)
#include "game/lifecycle.h"

#include <cstring>

#include "game/state.h"

namespace kx {

GameParams ReadGameParams(const char*, std::int16_t previousThreshold) {
  return GameParams{0, 0, 0, 0, previousThreshold < 100 ? std::int16_t{100} : previousThreshold};
}

void NewGame() {
  game.header.playerCount = 0;
  game.header.gameNumber++;
  game.header.turn = 0;
  game.header.winThreshold = 100;
  for (auto& row : game.board)
    for (auto& cell : row) cell = BoardCell{0, kNoOwner};
  for (auto& player : game.players) {
    std::strcpy(player.name, "Who?");
    std::strcpy(player.lastPlayed, "....");
    player.onboard = 0;
    player.reserve = 15;
    player.total = 15;
  }
}

bool FindPlayer(const char*) { return false; }

int RankPlayers(std::int16_t*) { return 0; }

}  // namespace kx
