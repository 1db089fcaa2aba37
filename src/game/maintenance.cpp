// The daily maintenance. (Placeholder until the game world lands.)
#include "game/maintenance.h"

#include "game/state.h"

namespace kx {

void DailyMaintenance() { game.header.turn++; }

}  // namespace kx
