// Which characters the remote caller's terminal shows: code page 437, as the game writes them,
// or UTF-8, which the host may say or the door may ask the terminal itself. A UTF-8 line is
// served through the UTF-8 layer from the moment it is chosen to the end of the run.
#pragma once

namespace kx {

// What the host says of the caller's terminal on the command line.
enum class LineCharset {
  kCp437,  // nothing: the game's bytes as they are
  kUtf8,   // "/UTF8:CALLER": the caller's terminal is UTF-8
  kAsk,    // "/UTF8:ASK": ask the terminal which it is
};

// Called once the caller's port is open and before anything is sent on it: serves the line in
// UTF-8 when the host says so, or when the host asks and the caller's ANSI terminal answers as a
// UTF-8 one; shows the choice on the status screen.
void ChooseLineCharset(LineCharset said);

// Asks the terminal on the caller's line: a cursor position request, one character of two
// UTF-8 bytes, another request. A UTF-8 terminal moves one column for it, a code page 437 one
// two. What the character drew is erased. True for a UTF-8 terminal; a terminal that does not
// answer both requests within about a second is taken as code page 437.
bool CallerTerminalIsUtf8();

}  // namespace kx
