// The DOOR.SYS reader: the 52-line file of many BBS packages (and its older 31-line form), of
// whose first 36 lines the door uses eight. Its caller is on the serial port of line 1.

#include <cstring>

#include "platform/ascii_case.h"
#include "session/drop/drop_formats.h"
#include "session/drop/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// Line 21 gives the rows of the caller's terminal; without it the door takes the 24 rows that
// every caller's terminal has.
constexpr std::int16_t kScreenRows = 24;

// Line 20: ANSI when the word is GR in any case; any other word (NG, 7E) is plain text and a
// line without a word leaves ANSI as it was.
bool ReadGraphicsLine(platform::TextFile& file, CallerInfo& caller) {
  char word[8] = "GR";
  if (!ReadLineAsWord(file, word, sizeof word)) return false;
  caller.ansi = platform::SameIgnoringCase(word, "GR");
  return true;
}

}  // namespace

// Reads lines 1 to 36 in their order and stops at the end of the file. Line 1 is the port as
// "COM1:", "COM0:" for a caller at the console. The player's name is the alias of line 36 of the
// 52-line file, else the name of line 10, which is the real name where the host keeps both.
void ReadDoorSys(platform::TextFile& file, CallerInfo& c, DropRefusal&) {
  char alias[sizeof c.callerName] = "";
  c.screenLines = kScreenRows;
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  ReadPortLine(file, c) && ReadBaudLine(file, c) && SkipLine(file) &&
      ReadLineAsDecimal(file, c.nodeNumber) && SkipLines(file, 5) &&
      ReadLineAsName(file, c.callerName, sizeof c.callerName) && SkipLines(file, 8) &&
      ReadLineAsDecimal(file, c.minutesLeft) && ReadGraphicsLine(file, c) &&
      ReadLineAsDecimal(file, c.screenLines) && SkipLines(file, 14) &&
      ReadLineAsName(file, alias, sizeof alias);
  if (HasNonBlank(alias)) std::memcpy(c.callerName, alias, sizeof c.callerName);
  c.remote = c.portNumber != 0;
  c.lineKind = c.remote ? LineKind::kSerialDevice : LineKind::kConsole;
}

}  // namespace kx
