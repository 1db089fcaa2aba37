// Standard error over its descriptor: the line and its end leave in one write, so lines of
// doors that share one log file do not interleave, and after what the console gathered, so a
// terminal that shows both shows them in order.
#include "platform/linux/standard_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace kx::platform {

void LinuxStandardError::WriteLine(const char* text) {
  Sys().console->Flush();
  char line[512];
  int length = std::snprintf(line, sizeof line, "%s\n", text);
  if (length < 0) return;
  std::size_t left = static_cast<std::size_t>(length);
  if (left >= sizeof line) {  // a line too long is cut, and still ends its line
    left = sizeof line - 1;
    line[left - 1] = '\n';
  }
  const char* p = line;
  while (left > 0) {
    ssize_t put = ::write(STDERR_FILENO, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace kx::platform
