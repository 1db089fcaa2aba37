// Standard input's terminal: the settings found at the start, raw mode for the game's keys, and
// the settings put back on every way out.
#pragma once

namespace kx::platform {

// The one place raw mode is switched on: when standard input is a terminal we may set (our
// controlling terminal with us in its foreground, or a terminal that is not our controlling
// terminal, as a host that makes one for the caller's connection may hand it over), saves the
// settings found there, registers their restoring at exit and puts the terminal in raw mode (no
// echo, no line buffering, Ctrl-C still a break unless the console is the caller's, keys typed
// ahead kept). Later calls change nothing. True when the terminal is now raw.
bool StartRawTerminal();

// True while the terminal is in raw mode (between StartRawTerminal and RestoreTerminal).
bool TerminalIsRaw();

// True when standard input is a terminal left in its own line mode (it could not be made raw):
// it echoes and edits a line itself, and hands it over whole.
bool TerminalEditsLines();

// The console carries the caller: Ctrl-C and Ctrl-\ reach the game as keys instead of raising
// the break, now and in a raw mode switched on later.
void TakeBreakKeysAsKeys();

// Puts back the settings found at the start; safe inside a signal handler, harmless when the
// terminal was never made raw or is gone.
void RestoreTerminal();

}  // namespace kx::platform
