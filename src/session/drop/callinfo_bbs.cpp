// The CALLINFO.BBS reader: the seven lines of the BBS's description of the caller that the door
// uses, out of the first 29, and the node of line 35. A line that is missing or holds nothing
// usable leaves its field at the value it had; nothing read from the file can overrun a field.

#include "platform/ascii_case.h"
#include "session/config.h"
#include "session/drop/drop_formats.h"
#include "session/drop/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// The longest words taken from the colour line 6 and the line-kind line 28.
constexpr std::size_t kColorWordLength = 5;
constexpr std::size_t kLineWordLength = 6;

// Line 2: the speed index into the table, read only when the configuration forces no speed.
// No number gives index 0; an index the table lacks (BBS packages write 5 for a local caller,
// 6 for 38400 and 7 for any other speed) gives 2400.
bool ReadSpeedIndexLine(platform::TextFile& file, CallerInfo& caller) {
  if (doorConfig.forcedBaud >= 1) return SkipLine(file);
  std::int16_t index = 0;
  if (!ReadLineAsDecimal(file, index)) return false;
  caller.baudRate = (index >= 0 && index <= 4) ? BaudTable[index] : BaudTable[0];
  return true;
}

// Line 6: ANSI when the word, at most five characters, is COLOR in any case (so COLORS too).
// A line without a word keeps "COLOR".
bool ReadColorLine(platform::TextFile& file, CallerInfo& caller) {
  char word[kColorWordLength + 1] = "COLOR";
  if (!ReadLineAsWord(file, word, sizeof word)) return false;
  caller.ansi = platform::SameIgnoringCase(word, "COLOR");
  return true;
}

// Line 28: a remote caller when the word, at most six characters, is REMOTE in any case.
// A line without a word keeps "LOCAL". A remote caller's line is the serial device of his port.
bool ReadLineKindLine(platform::TextFile& file, CallerInfo& caller) {
  char word[8] = "LOCAL";
  if (!ReadLineAsWord(file, word, kLineWordLength + 1)) return false;
  caller.remote = platform::SameIgnoringCase(word, "REMOTE");
  caller.lineKind = caller.remote ? LineKind::kSerialDevice : LineKind::kConsole;
  return true;
}

}  // namespace

// Reads lines 1 to 29 in their order, then the node of line 35 (which the log names), and stops
// at the end of the file. The screen length of line 23 is the rows of the caller's terminal,
// which hosts write as they are (25, say), and a page of a text file fits them with its heading
// and its question.
void ReadCallinfoBbs(platform::TextFile& file, CallerInfo& c, DropRefusal&) {
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  ReadLineAsName(file, c.callerName, sizeof c.callerName) && ReadSpeedIndexLine(file, c) &&
      SkipLines(file, 2) && ReadLineAsDecimal(file, c.minutesLeft) && ReadColorLine(file, c) &&
      SkipLines(file, 16) && ReadLineAsDecimal(file, c.screenLines) && SkipLines(file, 4) &&
      ReadLineKindLine(file, c) && ReadPortLine(file, c) && SkipLines(file, 5) &&
      ReadLineAsDecimal(file, c.nodeNumber);
}

}  // namespace kx
