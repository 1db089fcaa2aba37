// The process itself: the break handler, the end of the run with a status, and a hang-up of the
// local terminal, which the game notices at its next input or output.
#pragma once

namespace kx::platform {

class Process {
 public:
  virtual ~Process() = default;
  // Ctrl-C and Ctrl-Break end the process at once, nothing saved.
  virtual void InstallBreakHandler() = 0;
  [[noreturn]] virtual void Exit(int status) = 0;
  // True once the local terminal hung up (SIGHUP).
  virtual bool HangupSeen() = 0;
};

}  // namespace kx::platform
