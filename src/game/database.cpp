// The game database. (Placeholder until it lands.)
#include "game/database.h"

namespace kx {

void EncodeGame(const GameState&, std::uint8_t (&)[kDatabaseSize]) {}
bool DecodeGame(const std::uint8_t (&)[kDatabaseSize], GameState&) { return true; }
void DBread() {}
void DBwrit() {}

}  // namespace kx
