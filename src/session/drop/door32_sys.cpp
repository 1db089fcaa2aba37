// The DOOR32.SYS reader: eleven lines from a host that hands the door a line it has opened
// already, a telnet socket or a serial device, named by its descriptor. The door uses nine.
#include <cstring>

#include "session/drop/drop_formats.h"
#include "session/drop/drop_lines.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// Line 1, the kind of the caller's line.
constexpr std::int16_t kCommLocal = 0;
constexpr std::int16_t kCommSerial = 1;
constexpr std::int16_t kCommTelnet = 2;

// The file gives no screen length; every terminal of a telnet caller has 24 rows or more.
constexpr std::int16_t kScreenRows = 24;

// Line 1, the kind of the caller's line. A kind the door does not know is refused, never taken
// for a caller at the console: the host would be waiting for the door on a line it never serves.
bool ReadCommTypeLine(platform::TextFile& file, std::int16_t& commType, DropRefusal& refusal) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  if (ReadDecimal(line, commType) && commType >= kCommLocal && commType <= kCommTelnet) return true;
  refusal.line = 1;
  refusal.setting = "comm type";
  refusal.known = "0 (local), 1 (serial) or 2 (telnet)";
  ReadWord(line, refusal.value, sizeof refusal.value);
  for (char& ch : refusal.value)
    if ((ch > '\0' && ch < ' ') || ch == '\x7F') ch = '?';  // kept off the sysop's terminal
  return false;
}

// The port word of a handed-over line: no COMn is involved, so it names the host's node;
// without a node, the kind of line ("TCP" for a telnet socket, "TTY" for a serial device).
void NameHandedLine(CallerInfo& caller) {
  NameLineAfterNode(caller, caller.lineKind == LineKind::kTelnetSocket ? "TCP" : "TTY");
}

// Comm types 1 and 2 with a descriptor are a remote caller on the line the host opened; type 0
// is a caller at the console. A serial line without a descriptor leaves the caller at the
// console too, as a remote caller without a port is. A socket is kept whatever
// its handle: whether it is one the door can take is the run's to find out (a host that relays
// the caller through standard input and output may write -1).
void SetLine(CallerInfo& caller, std::int16_t commType, std::int32_t handle) {
  bool handed = commType == kCommTelnet || (commType == kCommSerial && handle >= 0);
  if (!handed) {
    caller.remote = false;
    caller.lineKind = LineKind::kConsole;
    std::strcpy(caller.portName, "COM0");
    caller.portNumber = 0;
    return;
  }
  caller.remote = true;
  caller.lineKind = commType == kCommTelnet ? LineKind::kTelnetSocket : LineKind::kSerialDevice;
  caller.lineHandle = handle >= 0 ? static_cast<int>(handle) : kNoLineHandle;
  caller.portNumber = kHandedLinePort;
  NameHandedLine(caller);
}

}  // namespace

// Reads lines 1 to 11 in their order and stops at the end of the file. The player's name is the
// alias of line 7, else the real name of line 6.
void ReadDoor32Sys(platform::TextFile& file, CallerInfo& c, DropRefusal& refusal) {
  std::int16_t commType = kCommLocal;
  std::int32_t handle = kNoLineHandle;
  char realName[sizeof c.callerName] = "";
  char alias[sizeof c.callerName] = "";
  c.screenLines = kScreenRows;
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  ReadCommTypeLine(file, commType, refusal) && ReadLineAsDecimal(file, handle) &&
      ReadBaudLine(file, c) && SkipLines(file, 2) &&
      ReadLineAsName(file, realName, sizeof realName) &&
      ReadLineAsName(file, alias, sizeof alias) && SkipLine(file) &&
      ReadLineAsDecimal(file, c.minutesLeft) && ReadAnsiNumberLine(file, c.ansi) &&
      ReadLineAsDecimal(file, c.nodeNumber);
  std::memcpy(c.callerName, HasNonBlank(alias) ? alias : realName, sizeof c.callerName);
  SetLine(c, commType, handle);
}

}  // namespace kx
