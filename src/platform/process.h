// The process itself: the break handler, the end of the run with a status, and the hang-up of the
// local terminal or the host's request to end, which the game notices at its next wait, input or
// output.
#pragma once

namespace kx::platform {

class Process {
 public:
  virtual ~Process() = default;
  // Ctrl-C and Ctrl-Break (the sysop's break) end the process at once, nothing saved.
  virtual void InstallBreakHandler() = 0;
  // The console carries the caller, not the sysop: from now on Ctrl-C and Ctrl-Break are keys
  // like any other, and an interrupt that still comes (sent by the host) is a request to end.
  virtual void HandConsoleToCaller() = 0;
  // No sysop watches the console (a remote run without a status screen he can see): an interrupt
  // (SIGINT, SIGQUIT) can only come from the host, and from now on is a request to end.
  virtual void HandBreakToHost() = 0;
  [[noreturn]] virtual void Exit(int status) = 0;
  // True once the local terminal hung up (SIGHUP).
  virtual bool HangupSeen() = 0;
  // True once the host has asked the door to end (SIGTERM, or an interrupt once the console is
  // the caller's or no sysop watches it).
  virtual bool EndRequested() = 0;
};

}  // namespace kx::platform
