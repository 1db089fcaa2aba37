// Folders on Linux: readdir for a folder's files, mkdir, the current folder for full paths and
// O_EXCL for the busy file.
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kx::platform {

char PathSeparator() {
  return '/';
}

bool ListFiles(const char* folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    std::string path = std::string(folder) + "/" + entry->d_name;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

bool MakeFolder(const char* path) {
  if (::mkdir(path, 0755) == 0) return true;
  struct stat info;
  return errno == EEXIST && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FullPath(const char* path) {
  if (path[0] == '/') return path;
  char folder[4096];
  if (::getcwd(folder, sizeof folder) == nullptr) return path;
  std::string full = folder;
  if (full.back() != '/') full += '/';
  return full + path;
}

BusyFile TakeBusyFile(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? BusyFile::kHeld : BusyFile::kFailed;
  // The mailers write their process number in it, to tell whose it is.
  char pid[24];
  int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
  ssize_t written = ::write(fd, pid, static_cast<std::size_t>(length));
  (void)written;
  ::close(fd);
  return BusyFile::kTaken;
}

}  // namespace kx::platform
