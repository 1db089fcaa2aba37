// The process's signals and its end. Every way out puts the local terminal back first; the end
// the game asks for writes out the console's gathered output before that.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/linux/services.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"

namespace kx::platform {
namespace {

// The sysop's break, Ctrl-C and Ctrl-\ (the Ctrl-Break of a PC keyboard): the run ends at once,
// nothing saved, the caller's line and the terminal given back as they were found.
void OnBreak(int) {
  GiveBackSerialLines();
  RestoreTerminal();
  PutBackConsoleOutput();
  _exit(0);
}

// The terminal hung up: noted for the game, which then ends the run itself, saving.
void OnHangup(int) {
  NoteHangupSignal();
}

// The host tells the door to end (a termination request, or an interrupt while the console is
// the caller's or no sysop watches it): noted for the game, which ends the run as if the line
// had dropped, saving.
void OnEndRequest(int) {
  NoteEndSignal();
}

// Handlers that only note a flag are installed without SA_RESTART, so a console write that
// blocks is interrupted too (poll always is). The platform's file and serial reads and writes
// try again after an interruption; the console's give up once the flags say the run is ending.
void Handle(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

}  // namespace

void LinuxProcess::InstallBreakHandler() {
  Handle(SIGINT, OnBreak, 0);
  Handle(SIGQUIT, OnBreak, 0);
  Handle(SIGTERM, OnEndRequest, 0);
  Handle(SIGHUP, OnHangup, 0);
  // A write to a closed pipe or a hung-up line fails with EPIPE and is dropped; it must not
  // end the run.
  Handle(SIGPIPE, SIG_IGN, 0);
}

void LinuxProcess::HandConsoleToCaller() {
  TakeBreakKeysAsKeys();
  HandBreakToHost();
}

void LinuxProcess::HandBreakToHost() {
  Handle(SIGINT, OnEndRequest, 0);
  Handle(SIGQUIT, OnEndRequest, 0);
}

void LinuxProcess::Exit(int status) {
  // What the console gathered leaves before the terminal is put back (at once, when the run is
  // ending on a signal: what the terminal does not take then is dropped).
  Sys().console->Flush();
  GiveBackSerialLines();  // a line still open is left as found, whatever ended the run
  RestoreTerminal();
  PutBackConsoleOutput();
  std::exit(status);
}

bool LinuxProcess::HangupSeen() {
  return HangupSignalled();
}

bool LinuxProcess::EndRequested() {
  return EndSignalled();
}

}  // namespace kx::platform
