// One game, one transaction at a time: the lock a run holds on the game while it reads, changes
// and saves it, and the wait for it, so callers of several nodes never overwrite each other's
// moves.
#pragma once

namespace kx {

// The lock files beside the game: one stands for the game, held for a transaction, the other for
// the event log, held around each entry and each cut.
constexpr const char* kGameLockFile = "KULVA.LCK";
constexpr const char* kLogLockFile = "KULVA.ERR.LCK";

// How long a caller's run waits for the game at its start, and the nightly event for a run that
// still holds it, in timer ticks.
constexpr int kCallerLockWaitTicks = 91;    // 5 seconds
constexpr int kEventLockWaitTicks = 65520;  // an hour
constexpr int kWaitWhileHeld = -1;          // a command waits as long as the game is held

// What a wait for the game came to.
enum class GameLock {
  kHeld,     // this run holds the game now
  kInUse,    // another node held it for the whole wait
  kNoLock,   // the lock file cannot be had
  kGivenUp,  // the run is ending and the host dropped the line: it no longer waits
};

// How a wait for the game goes: how long at most, and what the one who waits is told, once, when
// it has lasted `tellAfterTicks` (nothing when `tell` is null). `told` says afterwards whether he
// was told.
struct GameWait {
  int mostTicks = kWaitWhileHeld;
  int tellAfterTicks = 0;
  void (*tell)() = nullptr;
  bool told = false;
};

// Takes the game, tried at once and then waited for in the kernel, so it passes the moment the
// node that holds it lets it go. The wait is where the host's hang-up or end request is noticed:
// a run ends there as a lost carrier, and a run that is ending already gives up (kGivenUp). What
// the caller's line gathered leaves before the wait.
GameLock WaitForGame(GameWait& wait);

// The nightly event's hold on the game: a run in progress is waited for up to an hour, which is
// said on standard error. A game in use for the whole hour is logged under `eventTag`
// ("[REPORT]") and ends the run; a lock file that cannot be had ends it when `needsLock`. True
// when the game is held.
bool HoldTheGameForTheEvent(const char* eventTag, bool needsLock);

}  // namespace kx
