// The process's signals and its end. (Minimal for now.)
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/linux_platform.h"

namespace kx::platform {

void LinuxProcess::InstallBreakHandler() {}

void LinuxProcess::Exit(int status) { std::exit(status); }

bool LinuxProcess::HangupSeen() { return false; }

}  // namespace kx::platform
