// The map display. (Placeholder until it lands.)
#include "ui/map.h"

namespace kx {

void ShowMap() {}
void DrawCell(std::int16_t, std::int16_t) {}

}  // namespace kx
