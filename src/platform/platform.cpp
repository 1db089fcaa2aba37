// The platform table in use, the Linux services by default.
#include "platform/platform.h"

#include "platform/linux_files.h"
#include "platform/linux_platform.h"
#include "platform/linux_standard_error.h"
#include "platform/linux_telnet.h"
#include "platform/linux_terminal.h"

namespace kx::platform {
namespace {

Platform LinuxServices(bool utf8) {
  static LinuxClock clock;
  static LinuxConsole plainConsole(false);
  static LinuxConsole utf8Console(true);
  static LinuxSerialLibrary serial;
  static LinuxTelnetLine telnet;
  static LinuxFileSystem files;
  static LinuxProcess process;
  static LcgRandom random;
  static LinuxStandardError standardError;
  LinuxConsole* console = utf8 ? &utf8Console : &plainConsole;
  return Platform{&clock, console, &serial, &telnet, &files, &process, &random, &standardError};
}

}  // namespace

Platform& Sys() {
  static Platform current = LinuxServices(false);
  return current;
}

void UseLinuxPlatform(bool utf8) {
  Sys() = LinuxServices(utf8);
  // The signal handlers come before raw mode, so no way out can leave the terminal raw.
  Sys().process->InstallBreakHandler();
  StartRawTerminal();
}

}  // namespace kx::platform
