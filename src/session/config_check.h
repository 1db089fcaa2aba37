// The sysop's warnings about his configuration file: a line whose value cannot be read, or is
// out of its range, is named on standard error and in the event log with its line number and
// what the door uses instead. The warnings only tell; the values stay what the reader made of
// the lines.
#pragma once

#include <cstdint>

#include "session/line_reader.h"

namespace kx {

constexpr int kConfigLineCount = 14;
constexpr int kGameParamLineNumber = 12;

// The lines of the configuration file as they were read (lines 1 and 2 as the code page 437
// text they gave), and how many the file had.
struct ConfigText {
  char lines[kConfigLineCount][kLinePiece];
  int count;
};

// True when `baud` is one of the speeds of BaudTable, the only ones a forced speed may be.
bool IsTableSpeed(std::int16_t baud);

// Warns about every line of `text`, read from the file at `path`, that holds no usable value or
// one out of its range, and about the lines the file lacks. DoorConfig holds what was read.
void WarnAboutConfigLines(const char* path, const ConfigText& text);

}  // namespace kx
