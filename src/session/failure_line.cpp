// One line on standard error, named after the program as every Unix command's complaints are,
// and the caller's two lines when his game cannot be saved.
#include "session/failure_line.h"

#include <cstdio>

#include "platform/platform.h"
#include "session/run.h"
#include "terminal/hangup.h"
#include "terminal/output.h"

namespace kx {

void TellFailure(const char* what, const char* reason) {
  char line[400];
  if (reason) {
    std::snprintf(line, sizeof line, "kultivax: %s (%s)", what, reason);
  } else {
    std::snprintf(line, sizeof line, "kultivax: %s", what);
  }
  platform::Sys().standardError->WriteLine(line);
}

void TellCallerGameNotSaved() {
  if (runState.saveFailureTold || runState.withoutCaller || runState.sysopMode) return;
  if (HostDroppedLine()) return;
  // Set first: a line that fails while these lines go out ends the run through a save that
  // fails again, which must not tell him twice.
  runState.saveFailureTold = true;
  OUTPT("\n\rSORRY!\a Kultivax cannot save the game right now.\n\r");
  OUTPT("The sysop has been told; please try again later.\n\r");
  OUTclr();
}

void EndGameNotSaved() {
  TellCallerGameNotSaved();
  SessionEnd();
}

}  // namespace kx
