// Every file operation of the game goes through this table, so a test can make any one of them
// fail. Handles are small numbers; -1 is no file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wait_watch.h"

namespace kx::platform {

// The outcome of a try for an advisory lock.
enum class LockResult {
  kTaken,   // this process holds it now
  kBusy,    // another process holds it
  kFailed,  // the lock file cannot be had (an unwritable directory, say)
};

enum class OpenMode {
  kRead,    // an existing file, for reading
  kWrite,   // created or emptied, for writing
  kAppend,  // created when missing, written at its end
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, OpenMode mode) = 0;
  // Bytes read, 0 at the end, -1 on failure.
  virtual long Read(int handle, void* buffer, std::size_t size) = 0;
  // True when every byte was written.
  virtual bool Write(int handle, const void* bytes, std::size_t size) = 0;
  // Adds the bytes at the end of the file at `path` (created when missing) in one write to a file
  // opened for appending, and closes it again: records that several processes append at once
  // each land whole, one after another, without any lock. True when every byte was written.
  virtual bool AppendRecord(const char* path, const void* bytes, std::size_t size) = 0;
  // Flushes the file's data to the disk.
  virtual bool Sync(int handle) = 0;
  virtual bool Close(int handle) = 0;
  // Replaces `to` by `from` in one step.
  virtual bool Rename(const char* from, const char* to) = 0;
  virtual bool Remove(const char* path) = 0;
  // The length of an open file, -1 on failure.
  virtual long Size(int handle) = 0;
  // True only when the path surely names nothing; a failing check is not "missing".
  virtual bool Missing(const char* path) = 0;
  // True when the system would let this process write the existing file at `path`, judged by
  // its effective ids as a write itself would be, and the file has a write bit for someone: a
  // file made read-only for everyone stays so for root too. Nothing is opened or created.
  virtual bool MayWrite(const char* path) = 0;
  // True when the system would let this process create files in the directory `path`, judged
  // in the same way.
  virtual bool MayCreateFilesIn(const char* path) = 0;
  // The permission bits (rwx for owner, group and others) of the file at `path`, -1 on failure.
  virtual int PermissionBits(const char* path) = 0;
  // Gives an open file these permission bits.
  virtual bool SetPermissionBits(int handle, int bits) = 0;
  // Gives an open file the owner and group of the file at `path`, which it is to replace, as far
  // as the system lets this process (root gives any, another account only a group it is in).
  // Nothing is said when it cannot, or when there is no file at `path`.
  virtual void TakeOwnerOf(int handle, const char* path) = 0;
  // True only when the directory `path` surely has no room for a new file of `bytes` bytes for
  // this process (root may use what the disk keeps back for it); a failing look is not "no
  // room".
  virtual bool NoRoomFor(const char* path, std::size_t bytes) = 0;
  // Flushes the directory `path` to the disk, so that a rename in it lasts a power cut.
  virtual bool SyncDirectory(const char* path) = 0;
  // Why the last operation that failed failed, in the system's words ("Permission denied").
  virtual const char* LastFailure() = 0;

  // Advisory locks that every process in the game directory honours, each on a lock file of its
  // own (created when missing, never renamed; any account that can read it can lock it). A lock
  // is held until it is let go or the process ends, however it ends, so a crashed process never
  // keeps one. Tries once and never waits.
  virtual LockResult TryLock(const char* path) = 0;
  // One step of a longer wait for the lock: takes it as soon as it is let go, but waits about a
  // tick at most, and less when a hang-up or an end request comes. kBusy: another process still
  // holds it, and the one who waits looks at what the host asked before he waits on.
  virtual LockResult WaitLock(const char* path) = 0;
  virtual void Unlock(const char* path) = 0;

  // Marks in one shared file, one for each key: a process holds a mark until it ends, however it
  // ends, and any account that can read the file can hold one. Any number of processes may hold
  // the same mark; HoldMark places this process's and MarkHeldElsewhere asks whether another
  // process (another open of the file) holds it. Asking and placing are two steps: a caller that
  // must not place a mark another holds does both under a lock of its own. False when the file
  // cannot be had.
  virtual bool HoldMark(const char* path, std::uint64_t key) = 0;
  virtual bool MarkHeldElsewhere(const char* path, std::uint64_t key) = 0;

  // Watching a directory for a file renamed onto `name` in it, as every save of the game ends:
  // WatchRenamesOnto begins it (false when the system cannot watch), RenameWatch is what a sleep
  // polls for it, and TakeRenames reads what came, without waiting, and says whether such a
  // rename was among it. A watch costs nothing while nothing happens in the directory. The
  // defaults watch nothing.
  virtual bool WatchRenamesOnto(const char* directory, const char* name) {
    (void)directory;
    (void)name;
    return false;
  }
  virtual WaitWatch RenameWatch() { return {}; }
  virtual bool TakeRenames() { return false; }
};

}  // namespace kx::platform
