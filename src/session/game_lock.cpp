// The wait for the game's lock, KULVA.LCK beside the game: the one way every run takes the game,
// at its start, for each command, at its close and for the nightly event. The kernel lets go of
// the lock when the process ends.
#include "session/game_lock.h"

#include <cstdio>

#include "platform/platform.h"
#include "session/failure_line.h"
#include "session/run.h"
#include "session/transaction.h"
#include "terminal/hangup.h"
#include "terminal/serial.h"
#include "timekeeping/event_log.h"

namespace kx {

GameLock WaitForGame(GameWait& wait) {
  platform::Platform& sys = platform::Sys();
  platform::LockResult lock = sys.files->TryLock(kGameLockFile);
  if (lock == platform::LockResult::kBusy) sys.serial->Pump();
  const std::uint32_t start = sys.clock->BiosTicks();
  while (lock == platform::LockResult::kBusy) {
    CheckHostHangup();
    if (HostDroppedLine()) return GameLock::kGivenUp;
    int waited = static_cast<int>(TicksElapsed(start, sys.clock->BiosTicks()));
    if (wait.tell && !wait.told && waited >= wait.tellAfterTicks) {
      wait.tell();
      wait.told = true;
    }
    if (wait.mostTicks != kWaitWhileHeld && waited >= wait.mostTicks) return GameLock::kInUse;
    // The lock's wait is a wait like a clock's: nothing gathered for the console is held in it.
    sys.console->Flush();
    lock = sys.files->WaitLock(kGameLockFile);
  }
  return lock == platform::LockResult::kTaken ? GameLock::kHeld : GameLock::kNoLock;
}

namespace {

void TellTheEventWaits() {
  TellFailure("the game is in use on another node; waiting up to an hour for it");
}

}  // namespace

bool HoldTheGameForTheEvent(const char* eventTag, bool needsLock) {
  GameWait wait{.mostTicks = kEventLockWaitTicks, .tell = TellTheEventWaits};
  GameLock lock = WaitForGame(wait);
  if (lock == GameLock::kInUse) {
    char message[96];
    std::snprintf(message, sizeof message,
                  "%s Game in use on another node for an hour.  Nothing done", eventTag);
    LogEvent(message);
    SessionEnd();
  }
  if (lock == GameLock::kNoLock && needsLock) EndWithoutLock();
  return lock == GameLock::kHeld;
}

}  // namespace kx
