// POSIX files behind the file table. Reads and writes carry on after an interrupted call.
#include "platform/linux_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kx::platform {

// Wraps the POSIX calls so that a handle is the file descriptor itself. Open gives one out or
// returns -1, and the reading, writing, syncing and sizing calls take it until Close gives it up.
// Renaming, removing and the test for a missing file work on paths and need no handle.
int LinuxFileSystem::Open(const char* path, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::kWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == OpenMode::kAppend) flags = O_WRONLY | O_CREAT | O_APPEND;
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  // A read-only open of a directory succeeds on Linux, so the type is checked here and the
  // descriptor closed before -1 goes back.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

long LinuxFileSystem::Read(int handle, void* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(handle, buffer, size);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool LinuxFileSystem::Write(int handle, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  // A short write moves p on: if 60 of 100 bytes go out, the next pass offers 40. False may
  // therefore come with part of the bytes already written.
  while (size > 0) {
    ssize_t put = ::write(handle, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool LinuxFileSystem::Sync(int handle) {
  return ::fsync(handle) == 0;
}

bool LinuxFileSystem::Close(int handle) {
  return ::close(handle) == 0;
}

bool LinuxFileSystem::Rename(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

bool LinuxFileSystem::Remove(const char* path) {
  return ::unlink(path) == 0;
}

long LinuxFileSystem::Size(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

bool LinuxFileSystem::Missing(const char* path) {
  struct stat info;
  // lstat looks at a link itself, so a dangling symbolic link is not missing; nor is a path that
  // fails with another error, such as EACCES.
  return ::lstat(path, &info) != 0 && errno == ENOENT;
}

}  // namespace kx::platform
