// The title screen every run opens with: the game's name in blocks, coloured block by block.
#pragma once

#include <cstdint>

namespace kx {

// 7 rows of five 16-bit words; column c is bit 15 - (c mod 16) of word c / 16.
extern const std::uint16_t TitleBitmap[7][5];

void TitleScreen();

}  // namespace kx
