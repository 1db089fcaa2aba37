// What the caller's screen shows of the board, as it was last drawn or told: each square's look,
// the germ panel's counts and the day the map shows, kept so that what another node changed can
// be redrawn square by square and told once. The map, the squares and the panel note here what
// they draw.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace kx {

// A square as the map draws it: its glyph, whether it is marked (reverse video for this run's
// action), and whose germ stands there (kNoOwner for none).
struct SquareLook {
  char glyph = ' ';
  bool marked = false;
  std::int16_t owner = kNoOwner;

  bool operator==(const SquareLook&) const = default;
};

// The figures of the germ panel that can change.
struct PanelCounts {
  std::int16_t onboard = 0;
  std::int16_t reserve = 0;
  std::int16_t feedings = 0;
  std::int16_t vaccines = 0;
  std::int16_t radiation = 0;

  bool operator==(const PanelCounts&) const = default;
};

struct BoardOnScreen {
  bool mapShown = false;  // the map stands on the screen as ShowMap drew it
  SquareLook squares[kRows][kCols];
  // Whose germ the caller was last shown or told stands on each square.
  std::int16_t knownOwner[kRows][kCols];
  std::int16_t gameNumber = 0;  // the game and the day the caller knows of
  std::int16_t turn = 0;
  bool panelShown = false;  // the ANSI panel is on the screen
  PanelCounts panel;
  // The menu's watch: it follows other nodes' saves while the caller sits at its prompt.
  bool watching = false;
  int promptRow = 0;  // where the cursor rests after the menu prompt
  int promptColumn = 0;
  bool lineShown = false;  // the line of what happened stands under the map
  // For a caller without ANSI: a save came while he waited, and the line to tell him before his
  // next prompt.
  bool saveSeen = false;
  char pendingLine[96] = "";
};

// The one record of the run.
extern BoardOnScreen boardOnScreen;

// Notes that square (row, col) now shows as the game has it.
void NoteSquareShown(int row, int col);
// Notes that the whole map now shows the game in memory.
void NoteMapShown();
void ResetBoardOnScreen();

}  // namespace kx
