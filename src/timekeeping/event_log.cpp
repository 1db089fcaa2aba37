// The event log: every entry opens the file, appends and closes it again, so what was logged is
// on disk even when the process ends right afterwards. Runs of several nodes share the log: an
// entry leaves in one append, so entries never interleave, and each append, each new log and
// each cut holds the log's lock, so no line is lost to a cut. The lock is waited for a few
// seconds at most, and not at all once the run is ending.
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

constexpr std::size_t kRecordSize = 1024;

// The lines of one entry as they are stored, each line end as CR LF, to leave in one append. A
// text too long for it leaves in more than one.
struct LogRecord {
  char bytes[kRecordSize];
  std::size_t size = 0;
  bool makesLog = false;  // the log was missing: this record starts it
  bool failed = false;    // a part that left early could not be written
};

// Appends what the record holds, keeping count of the bytes of a log this run made.
void SendRecord(LogRecord& record) {
  if (record.size == 0) return;
  if (platform::Sys().files->AppendRecord(kLogFile, record.bytes, record.size)) {
    long sent = static_cast<long>(record.size);
    if (record.makesLog) {
      runState.logBytesHere = sent;
    } else if (runState.logBytesHere > 0) {
      runState.logBytesHere += sent;
    }
  } else {
    record.failed = true;
  }
  record.size = 0;
  record.makesLog = false;
}

void AddText(LogRecord& record, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (record.size + 2 > sizeof record.bytes) SendRecord(record);
    if (*p == '\n') record.bytes[record.size++] = '\r';
    record.bytes[record.size++] = *p;
  }
}

// True when the whole record was written.
bool WriteRecord(LogRecord& record) {
  SendRecord(record);
  return !record.failed;
}

void FormatCreationLine(char (&line)[256], const char* message) {
  char date[kDateTextSize];
  FormatDate(date);
  std::snprintf(line, sizeof line, "File Created: %s [%s %02d:%02d %04x]\n", message, date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options);
}

void AddCreationLine(LogRecord& record, const char* message) {
  char line[256];
  FormatCreationLine(line, message);
  AddText(record, line);
}

void AddCallerLine(LogRecord& record) {
  char date[kDateTextSize];
  FormatDate(date);
  int left = TimeLeft();
  char line[256];
  std::snprintf(line, sizeof line, "%s [%s %d %s %02d:%02d %04x] rem=%02d:%02d.0\n",
                callerInfo.callerName, callerInfo.portName, callerInfo.baudRate, date,
                runState.startTime.hour, runState.startTime.minute, doorConfig.options, left / 60,
                left % 60);
  AddText(record, line);
}

// True when the log holds nothing but what this run has written since it made it.
bool OnlyThisRunsLines() {
  if (runState.logBytesHere <= 0) return false;
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(kLogFile, OpenMode::kRead);
  if (handle < 0) return false;
  long size = files.Size(handle);
  files.Close(handle);
  return size == runState.logBytesHere;
}

// Empties the log and writes its creation line; true when the new log was written whole. Only
// an entry of a run the host is ending, which logs without the lock, could fall between the look
// at the log and this.
bool StartLogAfresh(const char* message) {
  LogRecord record;
  AddCreationLine(record, message);
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(kLogFile, OpenMode::kWrite);
  if (handle < 0) return false;
  bool written = files.Write(handle, record.bytes, record.size);
  if (!files.Close(handle) || !written) return false;
  runState.logBytesHere = static_cast<long>(record.size);
  return true;
}

// A new game's creation line. A log that holds only this run's lines starts afresh with it, as a
// lone run's log does; the lines of other runs (another node's, or those of the runs before) are
// kept, and the line follows them. Only a run that holds the log's lock may empty it.
bool StartNewLog(const char* message, bool lockHeldElsewhere) {
  if (!lockHeldElsewhere && OnlyThisRunsLines()) return StartLogAfresh(message);
  LogRecord record;
  record.makesLog = platform::Sys().files->Missing(kLogFile);
  AddCreationLine(record, message);
  return WriteRecord(record);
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

// An entry: its caller line, its message and, in a log that is missing, the creation line
// before them, in one append. True when it was written whole.
bool AppendEntry(const char* message) {
  LogRecord record;
  if (platform::Sys().files->Missing(kLogFile)) {
    record.makesLog = true;
    AddCreationLine(record, "File missing");
  }
  AddCallerLine(record);
  if (message) {
    AddText(record, message);
    AddText(record, "\n");
  }
  return WriteRecord(record);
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
  runState.logBytesHere = 0;  // the lines of the runs before are what the cut kept
  return 1;
}

}  // namespace

void LogEvent(const char* message) {
  LogLock lock;
  TellLogNotWritten(AppendEntry(message));
}

void LogLastingEvent(const char* message) {
  LogEvent(message);
  runState.logBytesHere = 0;  // the log now holds a line no new game of this run may empty
}

void LogCreated(const char* message) {
  LogLock lock;
  TellLogNotWritten(StartNewLog(message, lock.HeldElsewhere()));
}

int TRIM(const char* path, std::int16_t limit) {
  LogLock lock;
  // A cut beside another node's append would lose its line: the log is left to the next cut.
  if (lock.HeldElsewhere()) return 0;
  return TrimLocked(path, limit);
}

}  // namespace kx
