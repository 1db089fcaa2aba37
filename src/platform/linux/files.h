// The file table over POSIX files.
#pragma once

#include <sys/statvfs.h>

#include "platform/files.h"

namespace kx::platform {

// Whether a file of `bytes` bytes fits on the disk whose statvfs figures are `disk`, for the run
// of root (`root`) or of another account.
bool RoomOnDisk(const struct statvfs& disk, std::size_t bytes, bool root);

class LinuxFileSystem : public FileSystem {
 public:
  LinuxFileSystem() = default;
  ~LinuxFileSystem() override;
  LinuxFileSystem(const LinuxFileSystem&) = delete;
  LinuxFileSystem& operator=(const LinuxFileSystem&) = delete;

  int Open(const char* path, OpenMode mode) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  bool Write(int handle, const void* bytes, std::size_t size) override;
  bool AppendRecord(const char* path, const void* bytes, std::size_t size) override;
  bool Sync(int handle) override;
  bool Close(int handle) override;
  bool Rename(const char* from, const char* to) override;
  bool Remove(const char* path) override;
  long Size(int handle) override;
  bool Missing(const char* path) override;
  bool MayWrite(const char* path) override;
  bool MayCreateFilesIn(const char* path) override;
  int PermissionBits(const char* path) override;
  bool SetPermissionBits(int handle, int bits) override;
  void TakeOwnerOf(int handle, const char* path) override;
  bool NoRoomFor(const char* path, std::size_t bytes) override;
  bool SyncDirectory(const char* path) override;
  const char* LastFailure() override;

  LockResult TryLock(const char* path) override;
  LockResult WaitLock(const char* path) override;
  void Unlock(const char* path) override;
  bool HoldMark(const char* path, std::uint64_t key) override;
  bool MarkHeldElsewhere(const char* path, std::uint64_t key) override;

  // inotify on the directory for IN_MOVED_TO (save_watch.cpp).
  bool WatchRenamesOnto(const char* directory, const char* name) override;
  WaitWatch RenameWatch() override;
  bool TakeRenames() override;

 private:
  // Notes errno as the reason of a failure; returns false.
  bool Failed();

  int lastError_ = 0;
  // A lock file, opened once and kept open for the rest of the process: closing it would let go
  // of its locks. -1 when it cannot be opened.
  int LockFile(const char* path, bool create);
  struct OpenLockFile {
    char path[256] = "";
    int fd = -1;
  };
  OpenLockFile lockFiles_[4];
  int renameWatch_ = -1;  // the inotify descriptor, -1 until a watch began
  char renamedName_[64] = "";
};

}  // namespace kx::platform
