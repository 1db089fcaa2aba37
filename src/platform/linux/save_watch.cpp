// The watch on the game directory for the rename that ends every save: inotify's IN_MOVED_TO on
// the directory, so that a waiting door polls one more descriptor and wakes only when a run
// (this one or another node's) has saved.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/files.h"

namespace kx::platform {

bool LinuxFileSystem::WatchRenamesOnto(const char* directory, const char* name) {
  if (renameWatch_ >= 0) return true;
  if (std::strlen(name) >= sizeof renamedName_) return false;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return Failed();
  if (inotify_add_watch(fd, directory, IN_MOVED_TO) < 0) {
    Failed();
    ::close(fd);
    return false;
  }
  renameWatch_ = fd;
  std::strcpy(renamedName_, name);
  return true;
}

WaitWatch LinuxFileSystem::RenameWatch() {
  WaitWatch watch;
  watch.descriptor = renameWatch_;
  watch.input = renameWatch_ >= 0;
  return watch;
}

bool LinuxFileSystem::TakeRenames() {
  if (renameWatch_ < 0) return false;
  bool onto = false;
  // Events are whole in each read; the buffer holds many, and the read goes on until none is left.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = ::read(renameWatch_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return onto;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* eventName = buffer + at + sizeof(inotify_event);
      if (event.len > 0 && strncmp(eventName, renamedName_, event.len) == 0) onto = true;
      // The queue overflowed: a rename onto the game may be among what was lost.
      if (event.mask & IN_Q_OVERFLOW) onto = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

}  // namespace kx::platform
