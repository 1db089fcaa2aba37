// Windows files behind the file table. The crash-safe save's last step is MoveFileEx with
// replace and write-through, which replaces the old file in one step and returns once the move
// is on the disk; locks are LockFileEx on the lock files. Windows has no permission bits: a file
// is writable unless it carries the read-only attribute, whose absence the bits show as the
// owner's write bit; the system's access lists are left to the operations themselves, which fail
// with their reason.
#include "platform/windows/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/windows/services.h"

namespace kx::platform {
namespace {

constexpr DWORD kLockStepMilliseconds = 55;  // a tick

HANDLE HandleOf(int handle) {
  return HandleOfNumber(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's ERROR_DIRECTORY_NOT_SUPPORTED, which not every set of headers names: the open of
// a directory fails with it.
constexpr DWORD kErrorIsDirectory = 336;

bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool WindowsFileSystem::Failed() {
  return FailedWith(GetLastError());
}

bool WindowsFileSystem::FailedWith(unsigned long error) {
  lastError_ = error;
  return false;
}

int WindowsFileSystem::Open(const char* path, OpenMode mode) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::kWrite) {
    access = GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  }
  if (mode == OpenMode::kAppend) {
    access = FILE_APPEND_DATA;
    disposition = OPEN_ALWAYS;
  }
  // Shared for reading, writing and replacing, as a POSIX file is: another node may read the
  // game while this one saves it, and the save's rename replaces a file that is open.
  HANDLE file =
      CreateFileA(path, access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A directory is refused as "access denied", which sends a sysop looking at permissions.
    DWORD error = GetLastError();
    FailedWith(IsDirectory(GetFileAttributesA(path)) ? kErrorIsDirectory : error);
    return -1;
  }
  return NumberOfHandle(file);
}

long WindowsFileSystem::Read(int handle, void* buffer, std::size_t size) {
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
  if (!ReadFile(HandleOf(handle), buffer, want, &got, nullptr)) {
    Failed();
    return -1;
  }
  return static_cast<long>(got);
}

bool WindowsFileSystem::Write(int handle, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
    if (!WriteFile(HandleOf(handle), p, chunk, &put, nullptr)) return Failed();
    if (put == 0) return FailedWith(ERROR_DISK_FULL);
    p += put;
    size -= put;
  }
  return true;
}

// A handle opened with FILE_APPEND_DATA alone writes at the end of the file as one step,
// whoever else writes there, so a record written in one call never lands inside another
// process's.
bool WindowsFileSystem::AppendRecord(const char* path, const void* bytes, std::size_t size) {
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed();
  int handle = NumberOfHandle(file);
  bool written = Write(handle, bytes, size);
  unsigned long error = lastError_;
  bool closed = Close(handle);
  if (!written) lastError_ = error;
  return written && closed;
}

bool WindowsFileSystem::Sync(int handle) {
  return FlushFileBuffers(HandleOf(handle)) || Failed();
}

bool WindowsFileSystem::Close(int handle) {
  return CloseHandle(HandleOf(handle)) || Failed();
}

// Windows refuses to replace a file that another process has open, though only for as long as it
// keeps it open: a node reading the game, a BBS copying a bulletin to its caller. The rename is
// tried again for about two seconds, sleeping between the tries, before it fails with its reason.
bool WindowsFileSystem::Rename(const char* from, const char* to) {
  constexpr int kTries = 40;
  constexpr DWORD kPauseMs = 50;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD error = GetLastError();
    bool heldOpen = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!heldOpen || attempt == kTries) return FailedWith(error);
    Sleep(kPauseMs);
  }
}

bool WindowsFileSystem::Remove(const char* path) {
  return DeleteFileA(path) || Failed();
}

long WindowsFileSystem::Size(int handle) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(handle), &size)) {
    Failed();
    return -1;
  }
  return static_cast<long>(size.QuadPart);
}

bool WindowsFileSystem::Missing(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  return FailedWith(error);
}

bool WindowsFileSystem::MayWrite(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
  if (IsDirectory(attributes)) return FailedWith(ERROR_ACCESS_DENIED);
  if (attributes & FILE_ATTRIBUTE_READONLY) return FailedWith(ERROR_ACCESS_DENIED);
  return true;
}

bool WindowsFileSystem::MayCreateFilesIn(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
  return IsDirectory(attributes) || FailedWith(ERROR_DIRECTORY);
}

int WindowsFileSystem::PermissionBits(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Failed();
    return -1;
  }
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}

bool WindowsFileSystem::SetPermissionBits(int handle, int bits) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(HandleOf(handle), FileBasicInfo, &info, sizeof info))
    return Failed();
  DWORD attributes = info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if ((bits & 0200) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (attributes == info.FileAttributes) return true;
  info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(HandleOf(handle), FileBasicInfo, &info, sizeof info) ||
         Failed();
}

void WindowsFileSystem::TakeOwnerOf(int, const char*) {
  // A new file in the game directory takes the directory's inherited access list, which is
  // what the file it replaces had from the same directory: nothing to hand over.
}

bool WindowsFileSystem::NoRoomFor(const char* path, std::size_t bytes) {
  ULARGE_INTEGER freeToCaller;
  if (!GetDiskFreeSpaceExA(path, &freeToCaller, nullptr, nullptr)) return false;
  bool noRoom = freeToCaller.QuadPart < bytes;
  if (noRoom) lastError_ = ERROR_DISK_FULL;
  return noRoom;
}

bool WindowsFileSystem::SyncDirectory(const char*) {
  // The rename's write-through already put the directory's change on the disk.
  return true;
}

const char* WindowsFileSystem::LastFailure() {
  // Said in the words a POSIX system uses, which every Windows version and wine know alike.
  if (lastError_ == kErrorIsDirectory) return "Is a directory";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                lastError_, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), failure_,
                                sizeof failure_, nullptr);
  if (length == 0) {
    std::snprintf(failure_, sizeof failure_, "error %lu", lastError_);
    return failure_;
  }
  // The system's sentence without its line end and full stop, as the log and standard error
  // give a reason within their own line.
  while (length > 0 && (failure_[length - 1] == '\n' || failure_[length - 1] == '\r' ||
                        failure_[length - 1] == '.' || failure_[length - 1] == ' '))
    failure_[--length] = '\0';
  return failure_;
}

WindowsFileSystem::~WindowsFileSystem() {
  for (OpenLockFile& file : lockFiles_)
    if (file.handle != -1) CloseHandle(HandleOf(file.handle));
  if (renameWatch_ != -1) FindCloseChangeNotification(HandleOf(renameWatch_));
}

// A lock is the first byte of its lock file, locked through the handle this table keeps: it
// belongs to that handle, so it conflicts between any two opens (two nodes, or a test's second
// table in one process), and the system lets go of it when the process ends however it ends.
WindowsFileSystem::OpenLockFile* WindowsFileSystem::LockFile(const char* path, bool create) {
  OpenLockFile* free = nullptr;
  for (OpenLockFile& file : lockFiles_) {
    if (file.handle != -1 && std::strcmp(file.path, path) == 0) return &file;
    if (file.handle == -1 && !free) free = &file;
  }
  if (!create || !free || std::strlen(path) >= sizeof free->path) return nullptr;
  HANDLE file = CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Failed();
    return nullptr;
  }
  free->handle = NumberOfHandle(file);
  free->held = false;
  std::snprintf(free->path, sizeof free->path, "%s", path);
  return free;
}

// Locks the lock file's first byte; waits for it unless `wait` is false.
bool WindowsFileSystem::LockByte(OpenLockFile& file) {
  if (file.held) return true;
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED at{};
  file.held = LockFileEx(HandleOf(file.handle), flags, 0, 1, 0, &at) != 0;
  return file.held;
}

LockResult WindowsFileSystem::TryLock(const char* path) {
  OpenLockFile* file = LockFile(path, true);
  if (!file) return LockResult::kFailed;
  if (LockByte(*file)) return LockResult::kTaken;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockResult::kBusy;
  FailedWith(error);
  return LockResult::kFailed;
}

// LockFileEx takes no time limit, so one step is a look, a tick's sleep and one more look: the
// one who waits heeds what the host asked between the steps, and no step spins.
LockResult WindowsFileSystem::WaitLock(const char* path) {
  LockResult first = TryLock(path);
  if (first != LockResult::kBusy) return first;
  Sleep(kLockStepMilliseconds);
  return TryLock(path);
}

void WindowsFileSystem::Unlock(const char* path) {
  OpenLockFile* file = LockFile(path, false);
  if (!file || !file->held) return;
  OVERLAPPED at{};
  UnlockFileEx(HandleOf(file->handle), 0, 1, 0, &at);
  file->held = false;
}

namespace {

// A mark is a shared lock on the byte at its key's place in the marks file.
OVERLAPPED MarkPlace(std::uint64_t key) {
  const std::uint64_t offset = key & 0x3FFFFFFFFFFFFFFFull;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool LockMark(HANDLE file, std::uint64_t key, DWORD flags) {
  OVERLAPPED at = MarkPlace(key);
  return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void UnlockMark(HANDLE file, std::uint64_t key) {
  OVERLAPPED at = MarkPlace(key);
  UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

bool WindowsFileSystem::HoldMark(const char* path, std::uint64_t key) {
  OpenLockFile* file = LockFile(path, true);
  if (!file) return false;
  if (std::find(file->marks.begin(), file->marks.end(), key) != file->marks.end()) return true;
  if (!LockMark(HandleOf(file->handle), key, 0)) return Failed();
  file->marks.push_back(key);
  return true;
}

// Windows has no question "who holds this byte?": the answer is whether an exclusive lock on it
// can be had. This table's own mark would stand in the way, so it is let go for the question and
// held again at once.
bool WindowsFileSystem::MarkHeldElsewhere(const char* path, std::uint64_t key) {
  OpenLockFile* file = LockFile(path, true);
  if (!file) return false;
  HANDLE handle = HandleOf(file->handle);
  const bool mine = std::find(file->marks.begin(), file->marks.end(), key) != file->marks.end();
  if (mine) UnlockMark(handle, key);
  bool elsewhere = true;
  if (LockMark(handle, key, LOCKFILE_EXCLUSIVE_LOCK)) {
    UnlockMark(handle, key);
    elsewhere = false;
  } else if (GetLastError() != ERROR_LOCK_VIOLATION) {
    elsewhere = Failed();
  }
  if (mine) LockMark(handle, key, 0);
  return elsewhere;
}

}  // namespace kx::platform
