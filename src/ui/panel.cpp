// The germ panel and the player list. (Placeholder until they land.)
#include "ui/panel.h"

namespace kx {

void ShowGermPanel() {}
void ShowPlayers(std::int16_t) {}

}  // namespace kx
