// The crash-safe save: every step through the file table, so a test's file system can make any
// one of them fail and find the old file whole.
#include "platform/file_replace.h"

#include <cstdio>

#include "platform/platform.h"

namespace kx::platform {
namespace {

// Keeps why the last file operation failed, before another one can fail in its own way; false.
bool NoteFailure(char* reason, std::size_t reasonSize) {
  std::snprintf(reason, reasonSize, "%s", Sys().files->LastFailure());
  return false;
}

}  // namespace

FileAccess FileAccessNow(const char* path, char* reason, std::size_t reasonSize) {
  FileSystem& files = *Sys().files;
  if (files.MayWrite(path)) return FileAccess::kWritable;
  NoteFailure(reason, reasonSize);
  return files.Missing(path) ? FileAccess::kMissing : FileAccess::kRefused;
}

bool ReplaceFileWhole(const char* path, const char* copy, const char* directory,
                      const std::uint8_t* bytes, std::size_t size, char* reason,
                      std::size_t reasonSize) {
  FileSystem& files = *Sys().files;
  FileAccess access = FileAccessNow(path, reason, reasonSize);
  if (access == FileAccess::kRefused) return false;
  int bits = -1;  // none for the first save of the file
  if (access == FileAccess::kWritable) {
    bits = files.PermissionBits(path);
    if (bits < 0) return NoteFailure(reason, reasonSize);
  }
  int handle = files.Open(copy, OpenMode::kWrite);
  if (handle < 0) return NoteFailure(reason, reasonSize);
  if (bits >= 0) files.TakeOwnerOf(handle, path);
  bool written = (bits < 0 || files.SetPermissionBits(handle, bits)) &&
                 files.Write(handle, bytes, size) && files.Sync(handle);
  if (!written) NoteFailure(reason, reasonSize);
  bool closed = files.Close(handle);
  if (written && !closed) NoteFailure(reason, reasonSize);
  if (written && closed) {
    if (files.Rename(copy, path)) {
      // The file is saved whatever this gives: a directory that cannot be flushed risks only
      // the old file coming back after a power cut.
      files.SyncDirectory(directory);
      return true;
    }
    NoteFailure(reason, reasonSize);
  }
  files.Remove(copy);
  return false;
}

}  // namespace kx::platform
