// The host's hang-up and end request as the game sees them: a dropped carrier, noticed wherever
// the run next waits, reads or writes, and never while the run is already ending.
#include "terminal/hangup.h"

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "session/run.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"

namespace kx {

bool HostDroppedLine() {
  platform::Process& process = *platform::Sys().process;
  // During a remote run the console is the sysop's: its hang-up leaves the caller's line up.
  return process.EndRequested() || (!callerInfo.remote && process.HangupSeen());
}

namespace {

// A run without a caller has no carrier to lose and no caller to log: the one who started it
// (the nightly event's cron) learns on standard error what became of the game.
[[noreturn]] void EndRunWithoutCaller() {
  TellFailure(runState.gameLoaded
                  ? "ended by a signal before its work was done; the game is as last saved"
                  : "ended by a signal before the game was read; nothing was done");
  SessionEnd();
}

}  // namespace

void EndAsDroppedCarrier() {
  runState.ending = true;
  if (runState.withoutCaller) EndRunWithoutCaller();
  ShowActivity("ABORT!", "[INPT] Dropped carrier! ");
  LogEvent("[INPT] Dropped carrier! [0:0/0]");
  SaveAndExit();
}

void CheckHostHangup() {
  if (!runState.ending && HostDroppedLine()) EndAsDroppedCarrier();
}

}  // namespace kx
