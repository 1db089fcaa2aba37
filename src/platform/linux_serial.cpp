// Serial ports over termios. (Placeholder: no port can be opened yet.)
#include "platform/linux_platform.h"

namespace kx::platform {

// Answers as a serial library without ports: opening fails for every port number, and the calls
// that need an open port report that it is not open. No state is kept, so the order of calls makes
// no difference.
int LinuxSerialLibrary::Open(int, int, int) { return kSerialNoSuchPort; }
int LinuxSerialLibrary::SetLine(int, const SerialLineParams&) { return kSerialNotOpen; }
int LinuxSerialLibrary::PurgeIn(int) { return kSerialNotOpen; }
int LinuxSerialLibrary::PurgeOut(int) { return kSerialNotOpen; }
// The count is cleared even though the call fails, so a caller that reads it gets 0, not a stale
// value.
int LinuxSerialLibrary::OutQueued(int, int& count) {
  count = 0;
  return kSerialNotOpen;
}
int LinuxSerialLibrary::Send(int, int, const char*, int& sent) {
  sent = 0;
  return kSerialNotOpen;
}
int LinuxSerialLibrary::ReadChar(int, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  return kSerialNotOpen;
}
int LinuxSerialLibrary::InQueued(int, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  return kSerialNotOpen;
}
// The result is a status word, not an error number, so 0 here means no line or modem bit is set.
int LinuxSerialLibrary::UartStatus(int) { return 0; }
int LinuxSerialLibrary::SetOption(int, int, int) { return kSerialNotOpen; }
int LinuxSerialLibrary::Close(int) { return kSerialNotOpen; }
void LinuxSerialLibrary::Pump() {}

}  // namespace kx::platform
