// The host's hang-up and end request as the game sees them: a dropped carrier, noticed wherever
// the run next waits, reads or writes, and never while the run is already ending.
#include "terminal/hangup.h"

#include "platform/platform.h"
#include "session/dropfile.h"
#include "session/run.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"

namespace kx {

bool HostDroppedLine() {
  platform::Process& process = *platform::Sys().process;
  // During a remote run the console is the sysop's: its hang-up leaves the caller's line up.
  return process.EndRequested() || (!callerInfo.remote && process.HangupSeen());
}

void EndAsDroppedCarrier() {
  runState.ending = true;
  ShowActivity("ABORT!", "[INPT] Dropped carrier! ");
  LogEvent("[INPT] Dropped carrier! [0:0/0]");
  SaveAndExit();
}

void CheckHostHangup() {
  if (!runState.ending && HostDroppedLine()) EndAsDroppedCarrier();
}

}  // namespace kx
