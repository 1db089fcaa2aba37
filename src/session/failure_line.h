// The line a run that fails to start, or cannot save its game, leaves on standard error besides
// its line in the event log, so that whoever started the door learns why without the log; and
// the caller's own word when his game cannot be saved.
#pragma once

namespace kx {

// Writes "kultivax: <what>", or "kultivax: <what> (<reason>)" when a reason is given.
void TellFailure(const char* what, const char* reason = nullptr);

// Tells the caller on his line, once a run, that the game cannot be saved now and that the sysop
// has been told, and sees it off the line before the run ends. Nothing is sent in a run without
// a caller, in the sysop's own run (the line on standard error is his) or when the host has
// dropped the line.
void TellCallerGameNotSaved();
// Tells the caller so and ends the run (SessionEnd): the game cannot be saved.
[[noreturn]] void EndGameNotSaved();

}  // namespace kx
