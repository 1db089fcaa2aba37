// The file table over POSIX files.
#pragma once

#include "platform/files.h"

namespace kx::platform {

// Serves the file table's interface with plain int handles: Open gives one out and the calls that
// take a handle work on it. The caller owns the handle and must Close it, since the class declares
// no destructor to do so. Calls that take a path can be made with nothing open.
class LinuxFileSystem : public FileSystem {
 public:
  int Open(const char* path, OpenMode mode) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  bool Write(int handle, const void* bytes, std::size_t size) override;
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
  bool SyncDirectory(const char* path) override;
  const char* LastFailure() override;

 private:
  // Notes errno as the reason of a failure; returns false.
  bool Failed();

  int lastError_ = 0;
};

}  // namespace kx::platform
