// The record of what the caller's screen shows of the board, noted as the map draws it.
#include "ui/board_on_screen.h"

#include "ui/map.h"

namespace kx {

BoardOnScreen boardOnScreen;

void NoteSquareShown(int row, int col) {
  boardOnScreen.squares[row][col] = SquareLookNow(row, col);
  boardOnScreen.knownOwner[row][col] = game.board[row][col].owner;
}

void NoteMapShown() {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) NoteSquareShown(r, c);
  boardOnScreen.mapShown = true;
  boardOnScreen.gameNumber = game.header.gameNumber;
  boardOnScreen.turn = game.header.turn;
}

void ResetBoardOnScreen() {
  boardOnScreen = BoardOnScreen{};
}

}  // namespace kx
