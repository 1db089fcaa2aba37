// Standard input's terminal: the settings found at the start, raw mode for the game's keys, the
// terminal's own line editing for a line read, and the settings put back on every way out.
#pragma once

namespace kx::platform {

// The one place raw mode is switched on: when standard input is a terminal and the program is
// in its foreground, saves the settings found there, registers their restoring at exit and puts
// the terminal in raw mode (no echo, no line buffering, Ctrl-C still a break, keys typed ahead
// kept). Later calls change nothing. True when the terminal is now raw.
bool StartRawTerminal();

// True while the terminal is in raw mode (between StartRawTerminal and RestoreTerminal).
bool TerminalIsRaw();

// For a line read: canonical mode with echo, so the terminal edits the line itself.
void UseTerminalLineMode();
// Back to raw mode after a line read.
void UseTerminalKeyMode();

// Puts back the settings found at the start; safe inside a signal handler, harmless when the
// terminal was never made raw or is gone.
void RestoreTerminal();

// The hang-up flag the SIGHUP handler raises; reads give up when it is set.
bool HangupSignalled();
void NoteHangupSignal();

}  // namespace kx::platform
