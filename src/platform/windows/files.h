// The file table over Windows files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace kx::platform {

class WindowsFileSystem : public FileSystem {
 public:
  WindowsFileSystem() = default;
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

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

  // A change notification on the directory for its file names (save_watch.cpp).
  bool WatchRenamesOnto(const char* directory, const char* name) override;
  WaitWatch RenameWatch() override;
  bool TakeRenames() override;

 private:
  // Notes the system's last error as the reason of a failure; returns false.
  bool Failed();
  bool FailedWith(unsigned long error);
  struct OpenLockFile {
    char path[256] = "";
    int handle = -1;
    bool held = false;  // a handle's lock cannot be taken twice: a second try finds it held
    std::vector<std::uint64_t> marks;  // the marks this table holds in the file
  };
  // A lock file, opened once and kept open for the rest of the process: closing it would let go
  // of its lock. Null when it cannot be opened.
  OpenLockFile* LockFile(const char* path, bool create);
  bool LockByte(OpenLockFile& file);

  unsigned long lastError_ = 0;
  char failure_[160] = "";
  OpenLockFile lockFiles_[4];
  int renameWatch_ = -1;  // the change notification's handle, -1 until a watch began
};

}  // namespace kx::platform
