// The platform table in use: the services of the system the program was built for (the Linux
// ones, in platform/linux/).
#include "platform/platform.h"

#include "platform/linux/files.h"
#include "platform/linux/services.h"
#include "platform/linux/standard_error.h"
#include "platform/linux/telnet.h"
#include "platform/linux/terminal.h"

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
