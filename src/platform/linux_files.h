// The file table over POSIX files.
#pragma once

#include "platform/files.h"

namespace kx::platform {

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
};

}  // namespace kx::platform
