// The one path by which keys come from the caller, lines on top of it, the sysop's keys and the
// filter of unexpected control characters.
#pragma once

#include <cstddef>

#include "terminal/serial.h"

namespace kx {

// The next key of the caller. In a remote run it ends the run on a lost carrier, a silent
// caller, a failing port or the sysop's ESC; for a "/STDIO" caller at the console, on his
// silence and on his allowance running out while he is idle.
unsigned char INPT();
// The next key of the caller as one key: an extended key of the console (0 and its scan code)
// is read whole and given as 0, which no command or answer takes.
unsigned char ReadWholeKey();
// INPT and ReadWholeKey while the board on the caller's screen follows the game: `gameSaved` is
// called for every save of the game that comes while the caller has pressed no key yet (null
// watches nothing). Time-outs run as for any key: a save is not a key.
unsigned char KeyWatchingSaves(ConsoleKeyHandler gameSaved);
unsigned char WholeKeyWatchingSaves(ConsoleKeyHandler gameSaved);
// Reads a line without its end into `buffer` of `size` bytes; keys past its last free byte are
// neither stored nor echoed.
void GetLine(char* buffer, std::size_t size);
// Takes a sysop's key at the console (see terminal/sysop_keys.h) and carries it out. True when
// he has just ended a remote caller's run with ESC (already shown, logged and announced); the
// caller must then SaveAndExit. Between waits: it looks at the console at most once a tick, and
// a key typed later in the tick is found by the next wait or the next tick. Nothing during a
// chat, whose keys are the chat's.
bool CheckSysopKey();
// For a key that comes while the door waits: looks at the console at once, carries out the
// sysop's key, and ends the run, saved, on ESC.
void TakeSysopKey();
// What a wait of the caller's calls for a key at the console: TakeSysopKey while a sysop can
// press one (his status screen shows), else nothing, so that a console nobody reads (standard
// input on /dev/null) is not watched.
ConsoleKeyHandler SysopKeyHandler();
// Turns tab into a blank and blanks control characters the game does not expect, logging the
// first few dozen of a run. Returns 1 when the key was acceptable.
int FilterKey(unsigned char& key);
// Logs in one line how many refused keys of this run FilterKey counted without logging them;
// nothing when it logged them all. The run's end calls it.
void LogInvalidKeysNotLogged();

}  // namespace kx
