// The DORINFO1.DEF reader: thirteen lines, of whose first twelve the door uses six. Its caller
// is on the serial port of line 4, and his name is in two lines, first and last.
#include "session/drop_formats.h"
#include "session/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// The file gives no screen length; a caller's terminal has 24 lines.
constexpr std::int16_t kScreenLines = 24;

}  // namespace

// Reads lines 1 to 12 in their order and stops at the end of the file. Line 4 is the port as
// "COM1", "COM0" for a caller at the console; line 5 the speed as "19200 BAUD,N,8,1".
void ReadDorinfoDef(platform::TextFile& file, CallerInfo& c) {
  char first[sizeof c.callerName] = "";
  char last[sizeof c.callerName] = "";
  c.screenLines = kScreenLines;
  SkipLines(file, 3) && ReadPortLine(file, c) && ReadBaudLine(file, c) && SkipLine(file) &&
      ReadLineAsName(file, first, sizeof first) && ReadLineAsName(file, last, sizeof last) &&
      SkipLine(file) && ReadAnsiNumberLine(file, c.ansi) && SkipLine(file) &&
      ReadLineAsDecimal(file, c.minutesLeft);
  JoinName(c.callerName, sizeof c.callerName, first, last);
  c.remote = c.portNumber != 0;
  c.lineKind = c.remote ? LineKind::kSerialDevice : LineKind::kConsole;
}

}  // namespace kx
