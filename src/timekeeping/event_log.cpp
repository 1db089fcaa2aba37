// The event log: every entry opens the file, appends and closes it again, so what was logged is
// on disk even when the process ends right afterwards. Runs of several nodes share the log: each
// append, each new log and each cut holds the log's lock, so no line is lost or torn by a cut.
// The lock is waited for a few seconds at most, and not at all once the run is ending.
#include "timekeeping/event_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "terminal/hangup.h"
#include "timekeeping/session_clock.h"
#include "ui/screen_kit.h"

namespace kx {

using platform::OpenMode;
using platform::TextFile;

namespace {

constexpr std::size_t kLinePiece = 166;  // lines are read in pieces of at most 165 characters

constexpr int kLogLockWaitTicks = 55;  // 3 seconds

// Takes the log's lock, trying again every tick while another node holds it. A wait that runs
// out (the holder is stuck), or the host ending the run, gives up with kBusy: the entry is then
// written without the lock rather than the caller held, and a wait that ran out once is not
// waited again this run. kFailed: there is no lock file to be had.
platform::LockResult TakeLogLock() {
  platform::Platform& sys = platform::Sys();
  for (int waited = 0;; ++waited) {
    platform::LockResult result = sys.files->TryLock(kLogLockFile);
    if (result != platform::LockResult::kBusy) return result;
    if (runState.logLockGivenUp || HostDroppedLine()) return result;
    if (waited >= kLogLockWaitTicks) {
      runState.logLockGivenUp = true;
      TellFailure("another process holds the event log's lock KULVA.ERR.LCK; logging without it");
      return result;
    }
    sys.clock->SleepUntilTickOr(platform::SleepWatch{});
  }
}

// Holds the log's lock for as long as it lives. A lock file that cannot be had leaves the log to
// be written without it, as a lone node would.
class LogLock {
 public:
  LogLock() : result_(TakeLogLock()) {}
  ~LogLock() {
    if (result_ == platform::LockResult::kTaken) platform::Sys().files->Unlock(kLogLockFile);
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  // Another node still holds the log: it may be in the middle of its own append or cut.
  bool HeldElsewhere() const { return result_ == platform::LockResult::kBusy; }

 private:
  platform::LockResult result_;
};

// A log that cannot be written is named once a run on standard error, the one place left to
// say so.
void TellLogNotWritten(bool written) {
  if (written || runState.logFailureTold) return;
  runState.logFailureTold = true;
  TellFailure("the event log KULVA.ERR cannot be written", platform::Sys().files->LastFailure());
}

// True when the new log was written whole.
bool CreateLog(const char* message) {
  TextFile file;
  if (!platform::OpenText(file, kLogFile, OpenMode::kWrite)) return false;
  char date[kDateTextSize];
  FormatDate(date);
  char line[256];
  std::snprintf(line, sizeof line, "File Created: %s [%s %02d:%02d %04x]\n", message, date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options);
  platform::WriteText(file, line);
  return platform::CloseText(file);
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

// An entry, with the log's lock already held; true when it was written whole.
bool AppendEntry(const char* message) {
  if (!LogExists()) CreateLog("File missing");
  TextFile file;
  if (!platform::OpenText(file, kLogFile, OpenMode::kAppend)) return false;
  WriteCallerLine(file);
  if (message) {
    platform::WriteText(file, message);
    platform::WriteText(file, "\n");
  }
  return platform::CloseText(file);
}

void LogCannotOpen(const char* path) {
  char message[kLinePiece];
  std::snprintf(message, sizeof message, "[TRIM] Cannot open file [%s]", path);
  TellLogNotWritten(AppendEntry(message));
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
  TellLogNotWritten(AppendEntry(message));
}

void LogCreated(const char* message) {
  LogLock lock;
  TellLogNotWritten(CreateLog(message));
}

int TRIM(const char* path, std::int16_t limit) {
  LogLock lock;
  // A cut beside another node's append would lose its line: the log is left to the next cut.
  if (lock.HeldElsewhere()) return 0;
  return TrimLocked(path, limit);
}

}  // namespace kx
