// The drop file reader: the seven lines of the BBS's description of the caller that the door
// uses, out of the first 29. A line that is missing or holds nothing usable leaves its field at
// the start-up value; nothing read from the file can overrun a field.
#include "session/dropfile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "session/failure_line.h"
#include "session/line_reader.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

CallerInfo callerInfo;

void ResetCallerInfo() {
  std::memset(&callerInfo, 0, sizeof callerInfo);
  std::strcpy(callerInfo.callerName, "UNKNOWN");
  callerInfo.baudRate = 2400;
  callerInfo.minutesLeft = 0;
  callerInfo.ansi = true;
  callerInfo.screenLines = 23;
  callerInfo.remote = false;
  std::strcpy(callerInfo.portName, "COM1");
  callerInfo.portNumber = 0;
}

namespace {

// The longest words taken from the colour line 6, the line-kind line 28 and the port line 29.
constexpr std::size_t kColorWordLength = 5;
constexpr std::size_t kLineWordLength = 6;
constexpr std::size_t kPortWordLength = 4;

bool SkipLines(platform::TextFile& file, int count) {
  for (int i = 0; i < count; ++i)
    if (!SkipLine(file)) return false;
  return true;
}

// Line 2: the speed index into the table, read only when the configuration forces no speed.
// No number gives index 0; an index the table lacks (BBS packages write 5 for a local caller,
// 6 for 38400 and 7 for any other speed) gives 2400.
bool ReadSpeedLine(platform::TextFile& file) {
  if (doorConfig.forcedBaud >= 1) return SkipLine(file);
  std::int16_t index = 0;
  if (!ReadLineAsDecimal(file, index)) return false;
  callerInfo.baudRate = (index >= 0 && index <= 4) ? BaudTable[index] : BaudTable[0];
  return true;
}

// Line 6: ANSI when the word, at most five characters, is COLOR in any case (so COLORS too).
// A line without a word keeps "COLOR".
bool ReadColorLine(platform::TextFile& file) {
  char word[kColorWordLength + 1] = "COLOR";
  if (!ReadLineAsWord(file, word, sizeof word)) return false;
  callerInfo.ansi = strcasecmp(word, "COLOR") == 0;
  return true;
}

// Line 28: a remote caller when the word, at most six characters, is REMOTE in any case.
// A line without a word keeps "LOCAL".
bool ReadLineKindLine(platform::TextFile& file) {
  char word[8] = "LOCAL";
  if (!ReadLineAsWord(file, word, kLineWordLength + 1)) return false;
  callerInfo.remote = strcasecmp(word, "REMOTE") == 0;
  return true;
}

// Line 29: the port word, at most four characters, and the one digit after its first three
// characters as the port number (COM2 is port 2, COM12 port 1). A line without a word keeps
// "COM1"; a word too short for a fourth character, or without a digit there, leaves the number.
bool ReadPortLine(platform::TextFile& file) {
  CallerInfo& c = callerInfo;
  if (!ReadLineAsWord(file, c.portName, kPortWordLength + 1)) return false;
  char digit = std::strlen(c.portName) > 3 ? c.portName[3] : '\0';
  if (digit >= '0' && digit <= '9') c.portNumber = static_cast<std::int16_t>(digit - '0');
  return true;
}

// Reads lines 1 to 29 in their order and stops at the end of the file, so the lines a short
// file lacks keep their start-up values; true when all 29 were there.
bool ReadDropFileLines(platform::TextFile& file) {
  CallerInfo& c = callerInfo;
  return ReadLineAsName(file, c.callerName, sizeof c.callerName) && ReadSpeedLine(file) &&
         SkipLines(file, 2) && ReadLineAsDecimal(file, c.minutesLeft) && ReadColorLine(file) &&
         SkipLines(file, 16) && ReadLineAsDecimal(file, c.screenLines) && SkipLines(file, 4) &&
         ReadLineKindLine(file) && ReadPortLine(file);
}

// The drop file gave no caller: the failure is logged and the run is to end.
bool DropFileFailed() {
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message, "[BBSread] Cannot open file [%s].  Abort.",
                doorConfig.dropFilePath);
  LogEvent(message);
  return false;
}

}  // namespace

bool BBSread() {
  platform::TextFile file;
  if (!platform::OpenText(file, doorConfig.dropFilePath, platform::OpenMode::kRead)) {
    char what[kTextBufferSize];
    std::snprintf(what, sizeof what, "cannot open the drop file %s", doorConfig.dropFilePath);
    TellFailure(what, platform::Sys().files->LastFailure());
    return DropFileFailed();
  }
  callerInfo.callerName[0] = '\0';  // a file without its name line gives no name
  ReadDropFileLines(file);
  platform::CloseText(file);
  // A file without a name on its first line is one the BBS failed to write: no one is admitted
  // under a made-up name.
  if (!HasNonBlank(callerInfo.callerName)) {
    std::strcpy(callerInfo.callerName, "UNKNOWN");
    char what[kTextBufferSize];
    std::snprintf(what, sizeof what, "the drop file %s names no caller on its first line",
                  doorConfig.dropFilePath);
    TellFailure(what, nullptr);
    return DropFileFailed();
  }
  // A remote caller without a port is served at the local console.
  if (callerInfo.portNumber == 0) callerInfo.remote = false;
  return true;
}

}  // namespace kx
