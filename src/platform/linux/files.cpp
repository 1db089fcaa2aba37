// POSIX files behind the file table. Reads and writes carry on after an interrupted call; every
// failure keeps its errno, so the game can say why.
#include "platform/linux/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/linux/signals.h"

namespace kx::platform {

bool LinuxFileSystem::Failed() {
  lastError_ = errno;
  return false;
}

int LinuxFileSystem::Open(const char* path, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::kWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == OpenMode::kAppend) flags = O_WRONLY | O_CREAT | O_APPEND;
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Failed();
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    lastError_ = S_ISDIR(info.st_mode) ? EISDIR : errno;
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
  if (got < 0) Failed();
  return static_cast<long>(got);
}

bool LinuxFileSystem::Write(int handle, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t put = ::write(handle, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return Failed();
    if (put == 0) {
      lastError_ = ENOSPC;
      return false;
    }
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// O_APPEND puts every write at the end of the file as one step, whoever else writes there, so
// a record written in one call never lands inside another process's.
bool LinuxFileSystem::AppendRecord(const char* path, const void* bytes, std::size_t size) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed();
  bool written = Write(fd, bytes, size);
  int error = lastError_;
  bool closed = ::close(fd) == 0 || Failed();
  if (!written) lastError_ = error;
  return written && closed;
}

bool LinuxFileSystem::Sync(int handle) {
  return ::fsync(handle) == 0 || Failed();
}

bool LinuxFileSystem::Close(int handle) {
  return ::close(handle) == 0 || Failed();
}

bool LinuxFileSystem::Rename(const char* from, const char* to) {
  return std::rename(from, to) == 0 || Failed();
}

bool LinuxFileSystem::Remove(const char* path) {
  return ::unlink(path) == 0 || Failed();
}

long LinuxFileSystem::Size(int handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) {
    Failed();
    return -1;
  }
  return static_cast<long>(info.st_size);
}

bool LinuxFileSystem::Missing(const char* path) {
  struct stat info;
  if (::lstat(path, &info) == 0) return false;
  if (errno == ENOENT) return true;
  return Failed();
}

bool LinuxFileSystem::MayWrite(const char* path) {
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return Failed();
  // Root passes that test whatever the bits say; a file that no one may write was made
  // read-only on purpose, and is refused to root as well.
  struct stat info;
  if (::stat(path, &info) != 0) return Failed();
  if ((info.st_mode & 0222) != 0) return true;
  lastError_ = EACCES;
  return false;
}

bool LinuxFileSystem::MayCreateFilesIn(const char* path) {
  // A new name in a directory needs both its write and its search permission.
  return ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 || Failed();
}

int LinuxFileSystem::PermissionBits(const char* path) {
  struct stat info;
  if (::stat(path, &info) != 0) {
    Failed();
    return -1;
  }
  return static_cast<int>(info.st_mode & 0777);
}

bool LinuxFileSystem::SetPermissionBits(int handle, int bits) {
  return ::fchmod(handle, static_cast<mode_t>(bits & 0777)) == 0 || Failed();
}

void LinuxFileSystem::TakeOwnerOf(int handle, const char* path) {
  struct stat replaced;
  struct stat own;
  if (::stat(path, &replaced) != 0 || ::fstat(handle, &own) != 0) return;
  if (own.st_uid == replaced.st_uid && own.st_gid == replaced.st_gid) return;
  if (::fchown(handle, replaced.st_uid, replaced.st_gid) == 0) return;
  // Not root: the owner stays this account, the group is given when the account is in it.
  if (own.st_gid != replaced.st_gid) ::fchown(handle, static_cast<uid_t>(-1), replaced.st_gid);
}

bool RoomOnDisk(const struct statvfs& disk, std::size_t bytes, bool root) {
  if (disk.f_frsize == 0) return true;  // a file system that gives no block size: no telling
  // The blocks and file slots that the file system keeps back from other accounts are root's.
  unsigned long long blocks = root ? disk.f_bfree : disk.f_bavail;
  unsigned long long slots = root ? disk.f_ffree : disk.f_favail;
  unsigned long long needed = (bytes + disk.f_frsize - 1) / disk.f_frsize;
  // A file system that counts no file slots at all (f_files 0) has no such limit.
  return blocks >= needed && (disk.f_files == 0 || slots > 0);
}

bool LinuxFileSystem::NoRoomFor(const char* path, std::size_t bytes) {
  struct statvfs disk;
  if (::statvfs(path, &disk) != 0 || RoomOnDisk(disk, bytes, ::geteuid() == 0)) return false;
  lastError_ = ENOSPC;
  return true;
}

bool LinuxFileSystem::SyncDirectory(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed();
  bool synced = ::fsync(fd) == 0 || Failed();
  ::close(fd);
  return synced;
}

const char* LinuxFileSystem::LastFailure() {
  return std::strerror(lastError_);
}

LinuxFileSystem::~LinuxFileSystem() {
  for (OpenLockFile& file : lockFiles_)
    if (file.fd >= 0) ::close(file.fd);
  if (renameWatch_ >= 0) ::close(renameWatch_);
}

// Whole-file locks (flock): they belong to the open file, so they conflict between any two opens
// (two nodes, or a test's second open in one process), and they need only read access, so a lock
// file that the sysop's own account made serves the BBS's account too.
int LinuxFileSystem::LockFile(const char* path, bool create) {
  OpenLockFile* free = nullptr;
  for (OpenLockFile& file : lockFiles_) {
    if (file.fd >= 0 && std::strcmp(file.path, path) == 0) return file.fd;
    if (file.fd < 0 && !free) free = &file;
  }
  if (!create || !free || std::strlen(path) >= sizeof free->path) return -1;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Failed();
    return -1;
  }
  free->fd = fd;
  std::snprintf(free->path, sizeof free->path, "%s", path);
  return fd;
}

namespace {

// flock(2), carried on after an interrupted call; true when it did what was asked.
bool Flock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

LockResult LinuxFileSystem::TryLock(const char* path) {
  int fd = LockFile(path, true);
  if (fd < 0) return LockResult::kFailed;
  if (Flock(fd, LOCK_EX | LOCK_NB)) return LockResult::kTaken;
  if (errno == EWOULDBLOCK) return LockResult::kBusy;
  Failed();
  return LockResult::kFailed;
}

namespace {

constexpr suseconds_t kLockStepMicroseconds = 54925;  // a tick

// The timer's signal only interrupts the step's flock: its handler does nothing and is installed
// without SA_RESTART. The hang-up and the end request interrupt it in the same way.
void OnLockStepOver(int) {}

void ArmLockStepTimer(suseconds_t microseconds) {
  itimerval timer{};
  timer.it_value.tv_usec = microseconds;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

// A blocking flock bounded by a one-shot timer, so the lock passes the moment it is let go and a
// signal that came just before the flock began is heeded a tick later at the latest.
LockResult LinuxFileSystem::WaitLock(const char* path) {
  int fd = LockFile(path, true);
  if (fd < 0) return LockResult::kFailed;
  if (Flock(fd, LOCK_EX | LOCK_NB)) return LockResult::kTaken;
  if (errno != EWOULDBLOCK) {
    Failed();
    return LockResult::kFailed;
  }
  if (HangupSignalled() || EndSignalled()) return LockResult::kBusy;
  struct sigaction action {};
  action.sa_handler = OnLockStepOver;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ArmLockStepTimer(kLockStepMicroseconds);
  int result = ::flock(fd, LOCK_EX);
  int error = errno;
  ArmLockStepTimer(0);
  if (result == 0) return LockResult::kTaken;
  if (error == EINTR) return LockResult::kBusy;
  errno = error;
  Failed();
  return LockResult::kFailed;
}

void LinuxFileSystem::Unlock(const char* path) {
  int fd = LockFile(path, false);
  if (fd >= 0) Flock(fd, LOCK_UN);
}

namespace {

// A mark is a read lock on one byte of the marks file, far beyond its end, taken with the locks
// that belong to the open file (so two opens in one process, as in a test, see each other's) and
// that the kernel lets go of when the process ends.
struct flock MarkRange(std::uint64_t key, short type) {
  struct flock range;
  std::memset(&range, 0, sizeof range);
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(key & 0x3FFFFFFFFFFFFFFFull);
  range.l_len = 1;
  return range;
}

bool Fcntl(int fd, int command, struct flock& range) {
  int result;
  do {
    result = ::fcntl(fd, command, &range);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool LinuxFileSystem::HoldMark(const char* path, std::uint64_t key) {
  int fd = LockFile(path, true);
  if (fd < 0) return false;
  struct flock range = MarkRange(key, F_RDLCK);
  return Fcntl(fd, F_OFD_SETLK, range) || Failed();
}

bool LinuxFileSystem::MarkHeldElsewhere(const char* path, std::uint64_t key) {
  int fd = LockFile(path, true);
  if (fd < 0) return false;
  // Another open's read lock is what stands in the way of a write lock on the byte.
  struct flock range = MarkRange(key, F_WRLCK);
  if (!Fcntl(fd, F_OFD_GETLK, range)) return Failed();
  return range.l_type != F_UNLCK;
}

}  // namespace kx::platform
