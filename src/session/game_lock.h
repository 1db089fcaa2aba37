// One game, one run at a time: the lock a run holds on the game from before it reads the game
// until the process ends, so callers of several nodes never overwrite each other's runs.
#pragma once

namespace kx {

constexpr const char* kLockFile = "KULVA.LCK";
// The bytes of the lock file that stand for the game and for the event log.
constexpr int kGameLockSlot = 0;
constexpr int kLogLockSlot = 1;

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

// Takes the game for this run, trying again once a second (at once the first time) until
// `waitTicks` have passed.
GameLock TakeGameLock(int waitTicks);

}  // namespace kx
