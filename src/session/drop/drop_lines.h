// The kinds of line the drop file readers share: skipped lines, the port word, a speed or
// graphics number, and the caller's name put together from its parts.
#pragma once

#include <cstddef>

#include "platform/text_file.h"
#include "session/drop/dropfile.h"

namespace kx {

// Reads and throws away `count` lines; false at the end of the file.
bool SkipLines(platform::TextFile& file, int count);

// A port word of at most four characters into `portName`, and the one digit after its first
// three characters as the port number (COM2 is port 2, COM12 port 1, "COM1:" port 1). A line
// without a word keeps the name; a word without a digit there leaves the number.
bool ReadPortLine(platform::TextFile& file, CallerInfo& caller);

// A speed in bits per second, passed over when the configuration forces a speed. A number
// above 0 is the speed, whether the door's table has it or not; no number, 0 (a local caller)
// or less leaves the speed as it was.
bool ReadBaudLine(platform::TextFile& file, CallerInfo& caller);

// A graphics or emulation number: 1 or more is ANSI, 0 or less plain text; a line without a
// number leaves `ansi` as it was.
bool ReadAnsiNumberLine(platform::TextFile& file, bool& ansi);

// True when `first` and `last` hold the same name without regard to case (as players' names
// are matched) or to the blanks around it.
bool NamesAlike(const char* first, const char* last);

// The caller's name of `size` bytes from `first` and, when it holds more than blanks, `last`,
// with one blank between; cut to size - 1 characters.
void JoinName(char* name, std::size_t size, const char* first, const char* last);

}  // namespace kx
