// A command is a transaction: a run holds the game only while it reads it, checks one command
// against it, applies it and saves it, so callers on several nodes play one board at once and
// each sees the others' moves.
#pragma once

namespace kx {

// Takes the game (KULVA.LCK), waiting for another node's transaction to end, and reads KULVA.DAT
// again when another run has saved it since. When the game no longer holds the caller at his
// slot (another run started a new game), he is found or admitted again and that is saved. A lock
// file that cannot be had ends the run. The wait for another node is where the host's hang-up or
// end request is noticed: a run ends there as a lost carrier, and a run that is ending already
// gives the game up (false): every command it finished is saved.
bool BeginTransaction();
// Saves the game with the crash-safe save when `changed`, then lets it go.
void EndTransaction(bool changed);

// The one way a command reaches the game: `apply` checks the command against the latest game
// and applies it, returning true when it changed the game (which is then saved) and false when
// it refused it (nothing is written). Returns what `apply` returned.
template <typename Apply>
bool RunTransaction(Apply apply) {
  if (!BeginTransaction()) return false;
  bool changed = apply();
  EndTransaction(changed);
  return changed;
}

// Between transactions: puts the latest saved game in memory for the screens, reading it again
// only when another run has saved it since; the game is taken only when the caller must be found
// again in a new game.
void LookAtLatestGame();

// The game's lock file cannot be had: says so on standard error and in the log, and ends the run.
[[noreturn]] void EndWithoutLock();

}  // namespace kx
