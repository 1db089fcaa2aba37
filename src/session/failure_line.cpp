// One line on standard error, named after the program as every Unix command's complaints are.
#include "session/failure_line.h"

#include <cstdio>

#include "platform/platform.h"

namespace kx {

void TellFailure(const char* what, const char* reason) {
  char line[400];
  if (reason) {
    std::snprintf(line, sizeof line, "kultivax: %s (%s)", what, reason);
  } else {
    std::snprintf(line, sizeof line, "kultivax: %s", what);
  }
  platform::Sys().standardError->WriteLine(line);
}

}  // namespace kx
