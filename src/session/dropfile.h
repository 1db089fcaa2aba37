// Who the caller is and how he is connected, as the BBS describes him in its drop file.
#pragma once

#include <cstdint>

namespace kx {

struct CallerInfo {
  char callerName[32];
  std::int16_t baudRate;
  std::int16_t minutesLeft;
  bool ansi;
  std::int16_t screenLines;
  bool remote;
  char portName[6];
  std::int16_t portNumber;
};

extern CallerInfo callerInfo;

// Sets every field to its start-up value.
void ResetCallerInfo();

// Reads the drop file named by the configuration. False (with the reason logged) when it cannot
// be opened.
bool BBSread();

}  // namespace kx
