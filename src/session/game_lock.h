// One game, one run at a time: the lock a run holds on the game from before it reads the game
// until the process ends, so callers of several nodes never overwrite each other's runs.
#pragma once

namespace kx {

// The lock files beside the game: one stands for the game, held for a whole run, the other for
// the event log, held around each entry and each cut.
constexpr const char* kGameLockFile = "KULVA.LCK";
constexpr const char* kLogLockFile = "KULVA.ERR.LCK";

// How long a caller's run waits for a run that is just ending, and the nightly event for one
// that is still playing, in timer ticks.
constexpr int kCallerLockWaitTicks = 91;    // 5 seconds
constexpr int kEventLockWaitTicks = 65520;  // an hour

// What a try for the game came to.
enum class GameLock {
  kHeld,    // this run holds the game now
  kInUse,   // another node still plays it
  kNoLock,  // the lock file cannot be had; the run goes on without it
};

// Takes the game for this run, trying again every two ticks (at once the first time) until
// `waitTicks` have passed.
GameLock TakeGameLock(int waitTicks);

}  // namespace kx
