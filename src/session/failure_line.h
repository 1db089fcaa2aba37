// The line a run that fails to start, or cannot save its game, leaves on standard error besides
// its line in the event log, so that whoever started the door learns why without the log.
#pragma once

namespace kx {

// Writes "kultivax: <what>", or "kultivax: <what> (<reason>)" when a reason is given.
void TellFailure(const char* what, const char* reason = nullptr);

}  // namespace kx
