// The one path by which text reaches the caller, and the wait until it has left the port.
#pragma once

namespace kx {

// Sends the text to the caller: to the console in a local run, into the port's transmit queue
// in a remote one. Ends the run (game saved) when the line fails.
void OUTPT(const char* text);
// In a remote run, returns once at most 8 characters wait to be sent. Ends the run on failure.
void OUTclr();

}  // namespace kx
