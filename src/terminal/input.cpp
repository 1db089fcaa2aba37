// Terminal input. (Placeholder: the local path only, until the input layer lands.)
#include "terminal/input.h"

#include "platform/platform.h"

namespace kx {

unsigned char INPT() {
  int key = platform::Sys().console->ReadKey();
  return key < 0 ? 0 : static_cast<unsigned char>(key);
}

void GetLine(char* buffer, std::size_t size) {
  if (!platform::Sys().console->ReadLine(buffer, size)) buffer[0] = '\0';
}

bool CheckSysopKey() { return false; }

int FilterKey(unsigned char&) { return 1; }

}  // namespace kx
