// The DORINFO1.DEF reader: thirteen lines, of whose first twelve the door uses six. Its caller
// is on the serial port of line 4, and his name is in two lines, first and last.
#include "session/drop/drop_formats.h"
#include "session/drop/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// The file gives no screen length; a caller's terminal has 24 rows.
constexpr std::int16_t kScreenRows = 24;

}  // namespace

// Reads lines 1 to 12 in their order and stops at the end of the file. Line 4 is the port as
// "COM1", "COM0" for a caller at the console; line 5 the speed as "19200 BAUD,N,8,1". The
// player's name is the first name of line 7 and the last name of line 8; a host that keeps one
// user name (an alias) writes it, or its first word, on both lines, and a last name that
// repeats the first is not repeated in the player's name.
void ReadDorinfoDef(platform::TextFile& file, CallerInfo& c, DropRefusal&) {
  char first[sizeof c.callerName] = "";
  char last[sizeof c.callerName] = "";
  c.screenLines = kScreenRows;
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  SkipLines(file, 3) && ReadPortLine(file, c) && ReadBaudLine(file, c) && SkipLine(file) &&
      ReadLineAsName(file, first, sizeof first) && ReadLineAsName(file, last, sizeof last) &&
      SkipLine(file) && ReadAnsiNumberLine(file, c.ansi) && SkipLine(file) &&
      ReadLineAsDecimal(file, c.minutesLeft);
  JoinName(c.callerName, sizeof c.callerName, first, NamesAlike(first, last) ? "" : last);
  c.remote = c.portNumber != 0;
  c.lineKind = c.remote ? LineKind::kSerialDevice : LineKind::kConsole;
}

}  // namespace kx
