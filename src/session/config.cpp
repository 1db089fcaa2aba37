// The configuration file reader: the sysop's fourteen positional lines into DoorConfig. A line
// that is missing or holds nothing usable leaves its field at the start-up value, and the sysop
// is told; nothing read from the file can overrun a field.
#include "session/config.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config_check.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "session/line_reader.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

DoorConfig doorConfig;

void ResetDoorConfig() {
  std::memset(&doorConfig, 0, sizeof doorConfig);
  std::strcpy(doorConfig.dropFilePath, "CALLINFO.BBS");
  std::strcpy(doorConfig.reportBase, "KULVARPT");
  std::strcpy(doorConfig.winnersBase, "KULVAWIN");
  std::strcpy(doorConfig.exitScreenFile, "ORVANDE.BYE");
  doorConfig.playsPerDay = -1;
  doorConfig.doorMinutes = 15;
  doorConfig.options = 0;
  std::strcpy(doorConfig.gameParamLine, "0 0 0 0 0 0 0");
  doorConfig.maxTurns = -1;
  doorConfig.forcedBaud = -1;
}

namespace {

// Reads the lines in their order, each in a piece of kLinePiece bytes but line 12, the game
// parameter line, which is read in a piece of its field's size, line end and all; the rest of
// a longer line is passed over. Stops at the end of the file.
void ReadConfigText(platform::TextFile& file, ConfigText& text) {
  text.count = 0;
  while (text.count < kConfigLineCount) {
    bool params = text.count + 1 == kGameParamLineNumber;
    std::size_t size = params ? sizeof doorConfig.gameParamLine : kLinePiece;
    if (!ReadLinePiece(file, text.lines[text.count], size)) return;
    ++text.count;
  }
}

// Sets the field of line `number` from its text. A line that does not hold the value leaves the
// field as it was; lines 3 and 4 are read and not used.
void UseConfigLine(int number, char* line) {
  DoorConfig& c = doorConfig;
  switch (number) {
    case 1:
      CopyShownLine(c.bbsName, sizeof c.bbsName, line);
      break;
    case 2:
      CopyShownLine(c.sysopName, sizeof c.sysopName, line);
      break;
    case 5:
      ReadWord(line, c.dropFilePath, sizeof c.dropFilePath);
      break;
    case 6:
      ReadWord(line, c.reportBase, sizeof c.reportBase);
      break;
    case 7:
      ReadWord(line, c.winnersBase, sizeof c.winnersBase);
      break;
    case 8:
      ReadWord(line, c.exitScreenFile, sizeof c.exitScreenFile);
      break;
    case 9:
      ReadDecimal(line, c.playsPerDay);
      break;
    case 10:
      ReadDecimal(line, c.doorMinutes);
      break;
    case 11:
      ReadHex(line, c.options);
      break;
    case 12:
      std::memcpy(c.gameParamLine, line, sizeof c.gameParamLine);
      break;
    case 13:
      ReadDecimal(line, c.maxTurns);
      break;
    case 14:
      ReadDecimal(line, c.forcedBaud);
      break;
    default:
      break;
  }
}

}  // namespace

bool CFGread(const char* path) {
  platform::TextFile file;
  if (!OpenLineFile(file, path)) {
    char what[kTextBufferSize];
    std::snprintf(what, sizeof what, "cannot open the configuration file %s", path);
    TellFailure(what, platform::Sys().files->LastFailure());
    char message[kTextBufferSize];
    std::snprintf(message, sizeof message, "[CFGread] Cannot open file [%s].", path);
    LogEvent(message);
    return false;
  }
  ConfigText text;
  ReadConfigText(file, text);
  platform::CloseText(file);
  for (int number = 1; number <= text.count; ++number)
    UseConfigLine(number, text.lines[number - 1]);
  if (IsTableSpeed(doorConfig.forcedBaud)) callerInfo.baudRate = doorConfig.forcedBaud;
  WarnAboutConfigLines(path, text);
  return true;
}

}  // namespace kx
