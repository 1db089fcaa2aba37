// The process's signals and its end. Every way out puts the local terminal back first.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/linux_platform.h"
#include "platform/linux_terminal.h"

namespace kx::platform {
namespace {

// Ctrl-C and Ctrl-\ (the Ctrl-Break of a PC keyboard): the run ends at once, nothing saved.
void OnBreak(int) {
  RestoreTerminal();
  _exit(0);
}

// A termination request: the terminal is put back and the signal then ends the process as it
// would have, so whoever sent it sees it did.
void OnTerminate(int number) {
  RestoreTerminal();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// The terminal hung up: noted for the game, which then ends the run itself, saving. A wait for
// a key sleeps in poll, which a signal always interrupts, so it sees the flag at once.
void OnHangup(int) {
  NoteHangupSignal();
}

void Handle(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file reads and writes carry on
  sigaction(number, &action, nullptr);
}

}  // namespace

void LinuxProcess::InstallBreakHandler() {
  Handle(SIGINT, OnBreak);
  Handle(SIGQUIT, OnBreak);
  Handle(SIGTERM, OnTerminate);
  Handle(SIGHUP, OnHangup);
  // A write to a closed pipe or a hung-up line fails with EPIPE and is dropped; it must not
  // end the run.
  Handle(SIGPIPE, SIG_IGN);
}

void LinuxProcess::Exit(int status) {
  RestoreTerminal();
  std::exit(status);
}

bool LinuxProcess::HangupSeen() {
  return HangupSignalled();
}

}  // namespace kx::platform
