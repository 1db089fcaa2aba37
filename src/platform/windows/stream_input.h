// Standard input when it is no console (a host's pipe, a file): read by a thread of its own, so
// that a door can look for a key without waiting and sleep on an event until one comes, which a
// pipe's own handle cannot give.
#pragma once

#include <windows.h>

#include <deque>

namespace kx::platform {

// Moves the bytes that have come into `keys`, each a key; with `wait`, first waits until one
// comes, the input ends or the run is told to end. False once the input has ended and all it
// brought has been taken. The reader starts at the first call.
bool TakeStreamInput(std::deque<int>& keys, bool wait);

// Set while bytes wait to be taken or the input has ended: what a sleep that wakes for a key
// watches.
HANDLE StreamInputEvent();

}  // namespace kx::platform
