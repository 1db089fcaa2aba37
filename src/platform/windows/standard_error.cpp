// Standard error over its handle: the line and its end leave in one write, after what the
// console gathered, so a console that shows both shows them in order.
#include "platform/windows/standard_error.h"

#include <cstdio>

#include "platform/windows/services.h"

namespace kx::platform {

void WindowsStandardError::WriteLine(const char* text) {
  Sys().console->Flush();
  char line[512];
  int length = std::snprintf(line, sizeof line, "%s\n", text);
  if (length < 0) return;
  DWORD left = static_cast<DWORD>(length);
  if (left >= sizeof line) {  // a line too long is cut, and still ends its line
    left = sizeof line - 1;
    line[left - 1] = '\n';
  }
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, left, &put, nullptr);
}

}  // namespace kx::platform
