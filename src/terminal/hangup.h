// The caller's line dropped by the host that handed him over: a hang-up of the console when it
// carries the caller, or the host's request that the door end. Either ends the run as a lost
// carrier, with the game saved, at the next wait, input or output.
#pragma once

namespace kx {

// True when the host has hung up on the caller at the console or asked the door to end.
bool HostDroppedLine();
// Ends the run as a lost carrier: "[INPT] Dropped carrier! " as the alarm of the status screen,
// the same with its numbers [0:0/0] in the log, then SaveAndExit. A run without a caller logs
// nothing and saves nothing more: it says on standard error that it was ended, and ends.
[[noreturn]] void EndAsDroppedCarrier();
// Ends the run that way when the host has dropped the line, unless the run is already ending
// (SaveAndExit and SessionEnd wait and write too, and must not be ended again from inside).
void CheckHostHangup();

}  // namespace kx
