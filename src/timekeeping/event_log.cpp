// The event log: every entry opens the file, appends and closes it again, so what was logged is
// on disk even when the process ends right afterwards. Runs of several nodes share the log: each
// append, each new log and each cut holds the log's lock, so no line is lost or torn by a cut.
#include "timekeeping/event_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "session/dropfile.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "timekeeping/session_clock.h"
#include "ui/screen_kit.h"

namespace kx {

using platform::OpenMode;
using platform::TextFile;

namespace {

constexpr std::size_t kLinePiece = 166;  // lines are read in pieces of at most 165 characters

// Holds the log's lock for as long as it lives. A lock file that cannot be had leaves the log to
// be written without it, as a lone node would.
class LogLock {
 public:
  LogLock() : held_(platform::Sys().files->WaitLock(kLogLockFile)) {}
  ~LogLock() {
    if (held_) platform::Sys().files->Unlock(kLogLockFile);
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

 private:
  bool held_;
};

void CreateLog(const char* message) {
  TextFile file;
  if (!platform::OpenText(file, kLogFile, OpenMode::kWrite)) return;
  char date[kDateTextSize];
  FormatDate(date);
  char line[256];
  std::snprintf(line, sizeof line, "File Created: %s [%s %02d:%02d %04x]\n", message, date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options);
  platform::WriteText(file, line);
  platform::CloseText(file);
}

bool LogExists() {
  TextFile file;
  if (!platform::OpenText(file, kLogFile, OpenMode::kRead)) return false;
  platform::CloseText(file);
  return true;
}

void WriteCallerLine(TextFile& file) {
  char date[kDateTextSize];
  FormatDate(date);
  int left = TimeLeft();
  char line[256];
  std::snprintf(line, sizeof line, "%s [%s %d %s %02d:%02d %04x] rem=%02d:%02d.0\n",
                callerInfo.callerName, callerInfo.portName, callerInfo.baudRate, date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options, left / 60,
                left % 60);
  platform::WriteText(file, line);
}

// Skips the oldest lines until twice their length reaches the limit; the line that reaches it
// goes too, so the cut falls between two lines.
void SkipOldestLines(TextFile& log, std::int16_t limit) {
  char piece[kLinePiece];
  long count = 0;
  while (platform::ReadTextLine(log, piece, sizeof piece)) {
    count += static_cast<long>(std::strlen(piece));
    if (2 * count >= limit) return;
  }
}

// Copies the remaining lines; a last line cut off by the end of the file is not copied.
void CopyRemainingLines(TextFile& log, TextFile& copy) {
  char piece[kLinePiece];
  while (platform::ReadTextLine(log, piece, sizeof piece)) {
    std::size_t length = std::strlen(piece);
    bool endsLine = length > 0 && piece[length - 1] == '\n';
    if (!endsLine && log.ended) return;
    platform::WriteText(copy, piece);
  }
}

// An entry, with the log's lock already held.
void AppendEntry(const char* message) {
  if (!LogExists()) CreateLog("File missing");
  TextFile file;
  if (!platform::OpenText(file, kLogFile, OpenMode::kAppend)) return;
  WriteCallerLine(file);
  if (message) {
    platform::WriteText(file, message);
    platform::WriteText(file, "\n");
  }
  platform::CloseText(file);
}

void LogCannotOpen(const char* path) {
  char message[kLinePiece];
  std::snprintf(message, sizeof message, "[TRIM] Cannot open file [%s]", path);
  AppendEntry(message);
}

int TrimLocked(const char* path, std::int16_t limit) {
  TextFile log;
  if (!platform::OpenText(log, path, OpenMode::kRead)) {
    LogCannotOpen(path);
    return 0;
  }
  if (platform::Sys().files->Size(log.handle) < limit) {
    platform::CloseText(log);
    return 0;
  }
  SkipOldestLines(log, limit);

  TextFile copy;
  if (!platform::OpenText(copy, kLogCopy, OpenMode::kWrite)) {
    LogCannotOpen(kLogCopy);
    platform::CloseText(log);
    return 0;
  }
  // The cut log stays the account's that owns it, whoever's run cuts it.
  platform::Sys().files->TakeOwnerOf(copy.handle, path);
  char date[kDateTextSize];
  FormatDate(date);
  char line[128];
  std::snprintf(line, sizeof line, "File Truncated: %s %02dh%02d {%04x}\n", date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options);
  platform::WriteText(copy, line);
  CopyRemainingLines(log, copy);

  bool readWhole = !log.failed;
  platform::CloseText(log);
  // The copy replaces the log in one step, and only when it was written whole: a failure
  // anywhere leaves the log as it was.
  if (!platform::CloseText(copy) || !readWhole) {
    platform::Sys().files->Remove(kLogCopy);
    return 0;
  }
  if (!platform::Sys().files->Rename(kLogCopy, path)) return 0;
  return 1;
}

}  // namespace

void LogEvent(const char* message) {
  LogLock lock;
  AppendEntry(message);
}

void LogCreated(const char* message) {
  LogLock lock;
  CreateLog(message);
}

int TRIM(const char* path, std::int16_t limit) {
  LogLock lock;
  return TrimLocked(path, limit);
}

}  // namespace kx
