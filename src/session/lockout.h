// The callers the sysop has locked out of the game for the rest of the day (his Alt-L), kept in
// "KULVA.OUT" beside the game as text lines of the date and the name; a lock-out ends at midnight.
#pragma once

namespace kx {

constexpr const char* kLockOutFile = "KULVA.OUT";

// Locks the caller of this name out until midnight, keeping the other lock-outs of today and
// dropping those of past days. False when the file could not be written.
bool LockOutForToday(const char* name);
// True when the caller of this name (in any case) is locked out today.
bool LockedOutToday(const char* name);
// Tells a caller locked out today so, and ends his run with nothing of the game read or written.
[[noreturn]] void RefuseLockedOutCaller();

}  // namespace kx
