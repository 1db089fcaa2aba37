// The life of a game and its player slots: a new game with its walls, a caller's slot, and the
// ranking that finds the leader.
#pragma once

#include <cstdint>

namespace kx {

// The numbers of the configuration's game-parameter line, ranges applied.
struct GameParams {
  std::int16_t feedings;
  std::int16_t radiation;
  std::int16_t vaccines;
  std::int16_t placeHolder;
  std::int16_t winThreshold;
};

// Reads the parameter line; `previousThreshold` stands when the line has no fifth number.
GameParams ReadGameParams(const char* line, std::int16_t previousThreshold);

// Replaces the game in memory with a new one (not written).
void NewGame();
// Finds or admits the named person; false when the game is full.
bool FindPlayer(const char* name);
// Sorts the used slots by total into `order` and returns the leader's slot.
int RankPlayers(std::int16_t* order);

}  // namespace kx
