// The configuration file reader: the sysop's fourteen positional lines into DoorConfig. A line
// that is missing or holds nothing usable leaves its field at the start-up value; nothing read
// from the file can overrun a field.
#include "session/config.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/text_file.h"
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

// Reads the lines in their order and stops at the end of the file, so the lines a short file
// lacks keep their start-up values; true when all fourteen were there. Lines 3 and 4 are read
// and not used. The game parameter line 12 is read straight into its field, line end and all,
// in a piece of the field's size: a longer line spills its tail into line 13.
bool ReadConfigLines(platform::TextFile& file) {
  DoorConfig& c = doorConfig;
  char reservedWord[80];
  std::int16_t reservedNumber = 0;
  return ReadLineAsShownText(file, c.bbsName, sizeof c.bbsName) &&
         ReadLineAsShownText(file, c.sysopName, sizeof c.sysopName) &&
         ReadLineAsWord(file, reservedWord, sizeof reservedWord) &&
         ReadLineAsDecimal(file, reservedNumber) &&
         ReadLineAsWord(file, c.dropFilePath, sizeof c.dropFilePath) &&
         ReadLineAsWord(file, c.reportBase, sizeof c.reportBase) &&
         ReadLineAsWord(file, c.winnersBase, sizeof c.winnersBase) &&
         ReadLineAsWord(file, c.exitScreenFile, sizeof c.exitScreenFile) &&
         ReadLineAsDecimal(file, c.playsPerDay) && ReadLineAsDecimal(file, c.doorMinutes) &&
         ReadLineAsHex(file, c.options) &&
         ReadLinePiece(file, c.gameParamLine, sizeof c.gameParamLine) &&
         ReadLineAsDecimal(file, c.maxTurns) && ReadLineAsDecimal(file, c.forcedBaud);
}

// A forced speed counts only when it is one of the speeds of the table.
bool IsTableSpeed(std::int16_t baud) {
  for (std::int16_t speed : BaudTable)
    if (speed == baud) return true;
  return false;
}

}  // namespace

bool CFGread(const char* path) {
  platform::TextFile file;
  if (!platform::OpenText(file, path, platform::OpenMode::kRead)) {
    char what[kTextBufferSize];
    std::snprintf(what, sizeof what, "cannot open the configuration file %s", path);
    TellFailure(what, platform::Sys().files->LastFailure());
    char message[kTextBufferSize];
    std::snprintf(message, sizeof message, "[CFGread] Cannot open file [%s].", path);
    LogEvent(message);
    return false;
  }
  ReadConfigLines(file);
  if (IsTableSpeed(doorConfig.forcedBaud)) callerInfo.baudRate = doorConfig.forcedBaud;
  platform::CloseText(file);
  return true;
}

}  // namespace kx
