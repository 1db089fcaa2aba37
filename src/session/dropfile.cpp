// The drop file reader. (Placeholder until the reader lands.)
#include "session/dropfile.h"

#include <cstring>

namespace kx {

CallerInfo callerInfo;

void ResetCallerInfo() {
  std::memset(&callerInfo, 0, sizeof callerInfo);
  std::strcpy(callerInfo.callerName, "UNKNOWN");
  callerInfo.baudRate = 2400;
  callerInfo.minutesLeft = 0;
  callerInfo.ansi = true;
  callerInfo.screenLines = 23;
  callerInfo.remote = false;
  std::strcpy(callerInfo.portName, "COM1");
  callerInfo.portNumber = 0;
}

bool BBSread() { return true; }

}  // namespace kx
