// The title screen every run opens with: the game's name in blocks, coloured block by block.
#pragma once

#include <cstdint>

namespace kx {

constexpr int kTitleRows = 7;
constexpr int kTitleColumns = 74;
constexpr int kTitleWords = 5;

// 7 rows of five 16-bit words; column c is bit 15 - (c mod 16) of word c / 16. Never changed:
// each showing colours a copy.
extern const std::uint16_t TitleBitmap[kTitleRows][kTitleWords];

void TitleScreen();

// The animation of an ANSI title: colours the blocks of `picture` in random order, clearing each
// bit it has drawn, until none is left or a key waits (which it leaves unread).
void ColourPicture(std::uint16_t (&picture)[kTitleRows][kTitleWords]);

}  // namespace kx
