// The run from the command line to the end of the process. (Placeholder until it lands.)
#include "session/run.h"

#include "platform/platform.h"
#include "session/config.h"
#include "session/dropfile.h"
#include "timekeeping/session_clock.h"

namespace kx {

RunState runState;

void ResetRunRecords() {
  ResetDoorConfig();
  ResetCallerInfo();
  runState = RunState{};
  ResetGameRecords();
  TimeWarnMask = 0xFFFF;
}

void SessionEnd() { platform::EndProcess(0); }

void SaveAndExit() { SessionEnd(); }

void RunDoor(int, char**) { SessionEnd(); }

}  // namespace kx
