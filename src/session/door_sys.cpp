// The DOOR.SYS reader: the 52-line file of many BBS packages (and its older 31-line form), of
// whose first 21 lines the door uses seven. Its caller is on the serial port of line 1.
#include <strings.h>

#include "session/drop_formats.h"
#include "session/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// Line 20: ANSI when the word is GR in any case; any other word (NG, 7E) is plain text and a
// line without a word leaves ANSI as it was.
bool ReadGraphicsLine(platform::TextFile& file, CallerInfo& caller) {
  char word[8] = "GR";
  if (!ReadLineAsWord(file, word, sizeof word)) return false;
  caller.ansi = strcasecmp(word, "GR") == 0;
  return true;
}

}  // namespace

// Reads lines 1 to 21 in their order and stops at the end of the file. Line 1 is the port as
// "COM1:", "COM0:" for a caller at the console.
void ReadDoorSys(platform::TextFile& file, CallerInfo& c) {
  ReadPortLine(file, c) && ReadBaudLine(file, c) && SkipLine(file) &&
      ReadLineAsDecimal(file, c.nodeNumber) && SkipLines(file, 5) &&
      ReadLineAsName(file, c.callerName, sizeof c.callerName) && SkipLines(file, 8) &&
      ReadLineAsDecimal(file, c.minutesLeft) && ReadGraphicsLine(file, c) &&
      ReadLineAsDecimal(file, c.screenLines);
  c.remote = c.portNumber != 0;
  c.lineKind = c.remote ? LineKind::kSerialDevice : LineKind::kConsole;
}

}  // namespace kx
