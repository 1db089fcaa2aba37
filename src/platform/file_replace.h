// The crash-safe save of a whole file over the file table: a copy written and flushed, then put
// in the file's place in one step, so a crash, a power cut or a full disk never leaves half a
// file, and the file keeps the owner, group and permission bits it had.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::platform {

// What this process may do with the file at `path` before it puts a new one in its place:
// replace it, make the first one, or nothing (it is there and may not be written; the system's
// reason is kept in `reason`).
enum class FileAccess { kWritable, kMissing, kRefused };
FileAccess FileAccessNow(const char* path, char* reason, std::size_t reasonSize);

// Writes `bytes` to `copy`, flushes them to the disk, puts the copy in the place of `path` and
// flushes `directory`, so the new file is there after a power cut. A file this process may not
// write (the sysop made it read-only) is not replaced behind his back, and the copy takes the
// owner, group and permission bits of the file it replaces, so a run of root or of the sysop's
// own account leaves the file to the account the BBS runs the door as. False, with the reason,
// when any step failed; the file is then as it was.
bool ReplaceFileWhole(const char* path, const char* copy, const char* directory,
                      const std::uint8_t* bytes, std::size_t size, char* reason,
                      std::size_t reasonSize);

}  // namespace kx::platform
