// The board on the caller's screen: the whole map in its frame, and single squares redrawn.
#pragma once

#include <cstdint>

namespace kx {

void ShowMap();
void DrawCell(std::int16_t row, std::int16_t col);

}  // namespace kx
