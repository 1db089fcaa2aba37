// The one game state of the process and the run's values kept beside it.
#include "game/state.h"

#include <cstring>

namespace kx {

GameState game;
std::int16_t currentPlayer = kNoPlayer;
std::uint16_t ActionMarks[kRows][kCols];

void ResetGameRecords() {
  std::memset(&game, 0, sizeof game);
  game.header.version = kRevisionValue;
  currentPlayer = kNoPlayer;
  std::memset(ActionMarks, 0, sizeof ActionMarks);
}

}  // namespace kx
