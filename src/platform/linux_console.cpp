// The local terminal. (Minimal for now: raw mode, UTF-8 and hang-up handling are to come.)
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux_platform.h"

namespace kx::platform {

void LinuxConsole::Write(const char* bytes, std::size_t length) {
  while (length > 0 && !lost_) {
    ssize_t put = ::write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
}

bool LinuxConsole::KeyWaiting() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN);
}

int LinuxConsole::ReadKey() {
  unsigned char key;
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) continue;
    lost_ = true;
    return kEndOfInput;
  }
}

bool LinuxConsole::ReadLine(char* line, std::size_t size) {
  std::size_t count = 0;
  for (;;) {
    int key = ReadKey();
    if (key == kEndOfInput) {
      line[count] = '\0';
      return count > 0;
    }
    if (key == '\n' || key == '\r') break;
    if (count + 1 < size) line[count++] = static_cast<char>(key);
  }
  line[count] = '\0';
  return true;
}

bool LinuxConsole::Lost() { return lost_; }

}  // namespace kx::platform
