// The platform table in use, the system's services by default. The one place where the build's
// system chooses them: the Linux services, or the Windows ones when built for Windows.
#include "platform/platform.h"

#if defined(_WIN32)
#include "platform/windows/files.h"
#include "platform/windows/services.h"
#include "platform/windows/standard_error.h"
#include "platform/windows/telnet.h"
#else
#include "platform/linux/files.h"
#include "platform/linux/services.h"
#include "platform/linux/standard_error.h"
#include "platform/linux/telnet.h"
#include "platform/linux/terminal.h"
#endif

namespace kx::platform {
namespace {

#if defined(_WIN32)
using SystemFileSystem = WindowsFileSystem;

Platform SystemServices(bool utf8) {
  static WindowsClock clock;
  static WindowsConsole plainConsole(false);
  static WindowsConsole utf8Console(true);
  static WindowsSerialLibrary serial;
  static WindowsTelnetLine telnet;
  static WindowsFileSystem files;
  static WindowsProcess process;
  static LcgRandom random;
  static WindowsStandardError standardError;
  WindowsConsole* console = utf8 ? &utf8Console : &plainConsole;
  return Platform{&clock, console, &serial, &telnet, &files, &process, &random, &standardError};
}

// The console control handler comes before the console's modes, so no way out can leave them.
void StartSystemServices(bool utf8) {
  Sys().process->InstallBreakHandler();
  StartConsoleModes(utf8);
}
#else
using SystemFileSystem = LinuxFileSystem;

Platform SystemServices(bool utf8) {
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

// The signal handlers come before raw mode, so no way out can leave the terminal raw.
void StartSystemServices(bool) {
  Sys().process->InstallBreakHandler();
  StartRawTerminal();
}
#endif

}  // namespace

Platform& Sys() {
  static Platform current = SystemServices(false);
  return current;
}

void UseSystemPlatform(bool utf8) {
  Sys() = SystemServices(utf8);
  StartSystemServices(utf8);
}

std::unique_ptr<FileSystem> NewSystemFileSystem() {
  return std::make_unique<SystemFileSystem>();
}

}  // namespace kx::platform
