// The board on the caller's screen: the whole map in its frame, and single squares redrawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/board_on_screen.h"

namespace kx {

void ShowMap();
void DrawCell(std::int16_t row, std::int16_t col);

// Room enough for the text of one square.
constexpr std::size_t kSquareTextSize = 16;
// The texts the map sends for one row's label and one square (its glyph in its colour, the
// colour put back after it); each returns its length.
int FormatRowLabel(int row, char* text, std::size_t size);
int FormatSquare(int row, int col, char* text, std::size_t size);
// The look of square (row, col) in the game in memory, as the map draws it for this caller.
SquareLook SquareLookNow(int row, int col);

}  // namespace kx
