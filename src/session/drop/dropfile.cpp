// The drop file: found under the name the configuration or the command line gives it (or that
// name in lower or upper case), read by the reader its name calls for, and refused when it
// names no caller.
#include "session/drop/dropfile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "session/drop/drop_formats.h"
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
  callerInfo.screenMeasure = ScreenMeasure::kPageLines;
  callerInfo.remote = false;
  std::strcpy(callerInfo.portName, "COM1");
  callerInfo.portNumber = 0;
  callerInfo.lineKind = LineKind::kConsole;
  callerInfo.lineHandle = kNoLineHandle;
  callerInfo.nodeNumber = 0;
}

void NameLineAfterNode(CallerInfo& caller, const char* fallback) {
  char(&name)[sizeof caller.portName] = caller.portName;
  std::int16_t node = caller.nodeNumber;
  if (node >= 1 && node <= 9) {
    std::snprintf(name, sizeof name, "NOD%d", node);
  } else if (node >= 10 && node <= 999) {
    std::snprintf(name, sizeof name, "N%d", node);
  } else {
    std::snprintf(name, sizeof name, "%s", fallback);
  }
}

namespace {

using DropPath = char[sizeof DoorConfig::dropFilePath];

enum class NameCase { kAsGiven, kLower, kUpper };

// `path` with the letters of its last part (the file name, not its folder) in `nameCase`.
void SpellName(DropPath& path, NameCase nameCase) {
  std::snprintf(path, sizeof path, "%s", doorConfig.dropFilePath);
  char* slash = std::strrchr(path, '/');
  for (char* ch = slash ? slash + 1 : path; *ch != '\0'; ++ch) {
    if (nameCase == NameCase::kLower && *ch >= 'A' && *ch <= 'Z') *ch = static_cast<char>(*ch + 32);
    if (nameCase == NameCase::kUpper && *ch >= 'a' && *ch <= 'z') *ch = static_cast<char>(*ch - 32);
  }
}

// Opens the drop file as given, else under its name in lower case, else in upper case, in the
// same folder: hosts on Linux write the names in lower case, those of DOS days in upper case.
// `opened` is the path that opened. A spelling that repeats one tried already is not tried, and
// none is tried when the path as given names something that cannot be opened (a directory, a
// file the door may not read), so the platform's last failure says why.
bool OpenDropFile(platform::TextFile& file, DropPath& opened) {
  DropPath tried[3];
  int count = 0;
  for (NameCase nameCase : {NameCase::kAsGiven, NameCase::kLower, NameCase::kUpper}) {
    DropPath& path = tried[count];
    SpellName(path, nameCase);
    bool repeated = false;
    for (int i = 0; i < count; ++i) repeated = repeated || std::strcmp(tried[i], path) == 0;
    if (repeated) continue;
    ++count;
    if (OpenLineFile(file, path)) {
      std::memcpy(opened, path, sizeof opened);
      return true;
    }
    if (nameCase == NameCase::kAsGiven && !platform::Sys().files->Missing(path)) return false;
  }
  return false;
}

// The drop file at `path` gave no caller: the failure is logged and the run is to end.
bool DropFileFailed(const char* path) {
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message, "[BBSread] Cannot open file [%s].  Abort.", path);
  LogEvent(message);
  return false;
}

// The drop file cannot be opened: the reason goes to standard error, the path to the log.
bool DropFileUnopened(const char* path) {
  char what[kTextBufferSize];
  std::snprintf(what, sizeof what, "cannot open the drop file %s", path);
  TellFailure(what, platform::Sys().files->LastFailure());
  return DropFileFailed(path);
}

// The format of the open drop file at `path`: by its name, else by its first two lines, after
// which the file is opened again at its start. False, with the file closed and the failure
// told, when neither tells a format the door reads.
bool ChooseFormat(platform::TextFile& file, const DropPath& path, DropFileChoice& choice) {
  if (ChooseDropFormat(path, choice)) return true;
  char line1[kLinePiece] = "";
  char line2[kLinePiece] = "";
  ReadLinePiece(file, line1, sizeof line1) && ReadLinePiece(file, line2, sizeof line2);
  platform::CloseText(file);
  if (!RecognizeDropFormat(line1, line2, choice)) {
    char what[sizeof path + 120];
    std::snprintf(what, sizeof what,
                  "the drop file %s is in no format the door reads: name it CALLINFO.BBS, "
                  "DOOR32.SYS, DOOR.SYS or DORINFOn.DEF",
                  path);
    TellFailure(what, nullptr);
    char message[kTextBufferSize];
    std::snprintf(message, sizeof message, "[BBSread] Unknown drop file format [%s].  Abort.",
                  path);
    LogEvent(message);
    return false;
  }
  return OpenLineFile(file, path) || DropFileUnopened(path);
}

// A line of the drop file at `path` that no caller can be served by: told on standard error and
// in the log, with the value and the line, and the run is to end.
bool DropFileRefused(const char* path, const DropRefusal& refusal) {
  std::strcpy(callerInfo.callerName, "UNKNOWN");
  char value[sizeof refusal.value + 40];
  if (refusal.value[0] == '\0')
    std::snprintf(value, sizeof value, "no %s on line %d", refusal.setting, refusal.line);
  else
    std::snprintf(value, sizeof value, "the %s %s on line %d", refusal.setting, refusal.value,
                  refusal.line);
  char what[sizeof DropPath{} + 200];
  std::snprintf(what, sizeof what, "the drop file %s gives %s; the door knows %s", path, value,
                refusal.known);
  TellFailure(what, nullptr);
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message, "[BBSread] Unknown %s [%s] on line %d of [%s].  Abort.",
                refusal.setting, refusal.value, refusal.line, path);
  LogEvent(message);
  return false;
}

}  // namespace

bool BBSread() {
  platform::TextFile file;
  DropPath path;
  if (!OpenDropFile(file, path)) return DropFileUnopened(doorConfig.dropFilePath);
  DropFileChoice choice;
  if (!ChooseFormat(file, path, choice)) return false;
  CallerInfo& c = callerInfo;
  c.callerName[0] = '\0';  // a file without its name line gives no name
  c.nodeNumber = choice.nameNode;
  DropRefusal refusal;
  choice.read(file, c, refusal);
  platform::CloseText(file);
  if (refusal.line != 0) return DropFileRefused(path, refusal);
  // A file without a name is one the BBS failed to write: no one is admitted under a made-up
  // name.
  if (!HasNonBlank(c.callerName)) {
    std::strcpy(c.callerName, "UNKNOWN");
    char what[kTextBufferSize];
    std::snprintf(what, sizeof what, "the drop file %s names no caller", path);
    TellFailure(what, nullptr);
    return DropFileFailed(path);
  }
  // A remote caller without a port is served at the local console.
  if (c.portNumber == 0) c.remote = false;
  if (!c.remote) c.lineKind = LineKind::kConsole;
  return true;
}

}  // namespace kx
