// The board that follows other nodes while the caller sits at the menu prompt: what another
// node saved is redrawn where it differs from the caller's screen, and what it did to his germs
// is told in one line under the map (before the next prompt, for a caller without ANSI).
#pragma once

namespace kx {

// Begins watching the game directory for saves, for an ANSI caller; nothing for another.
void StartLiveBoard();
// For a caller without ANSI: what happened to his germs since he last looked, in one line before
// his prompt. Nothing for an ANSI caller, whose screen follows the game as it changes.
void TellWhatHappenedBeforePrompt();
// The menu's command key, read while the cursor rests after the prompt at (row, column): the
// board is brought up to date first and whenever a run saves the game until a key comes; the
// line of what happened is cleared once the key has come. The key is given in upper case.
unsigned char MenuKeyFollowingBoard(int row, int column);
// Brings the ANSI caller's screen up to the game in memory: the squares that differ, the panel's
// counts, the line of what happened; the cursor goes back after the prompt. A key that comes
// meanwhile cuts it short, and the rest waits for the next time.
void CatchUpBoard();

}  // namespace kx
