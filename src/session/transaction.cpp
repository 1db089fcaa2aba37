// The transaction that every change of the game goes through: lock, read again when another node
// saved, check and apply, save, unlock.
#include "session/transaction.h"

#include <cstdio>

#include "game/database.h"
#include "game/lifecycle.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "terminal/hangup.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

// Only a game read from the file can have moved him: a game made in memory holds him as it was.
bool CallerLeftHisSlot() {
  return runState.gameLoaded && currentPlayer != kNoPlayer &&
         !IsPlayerAt(currentPlayer, callerInfo.callerName);
}

// After another run started a new game: the caller plays on in it, in the slot it gives him.
void FindCallerAgain() {
  if (!FindPlayer(callerInfo.callerName)) SessionEnd();
  DBsave();
}

// Waits for another node's transaction to end, a step at a time; false when the run is ending
// and the host has dropped the line. What the caller's line gathered (the echo of his last key)
// leaves before the wait, as it does before any other.
bool TakeGame() {
  platform::Platform& sys = platform::Sys();
  platform::LockResult lock = sys.files->TryLock(kGameLockFile);
  if (lock == platform::LockResult::kBusy) sys.serial->Pump();
  while (lock == platform::LockResult::kBusy) {
    CheckHostHangup();
    if (HostDroppedLine()) return false;
    lock = sys.files->WaitLock(kGameLockFile);
  }
  if (lock == platform::LockResult::kFailed) EndWithoutLock();
  return true;
}

}  // namespace

bool BeginTransaction() {
  if (!runState.holdsGame) {
    if (!TakeGame()) return false;
    runState.holdsGame = true;
  }
  DBrefresh();
  if (CallerLeftHisSlot()) FindCallerAgain();
  return true;
}

void EndTransaction(bool changed) {
  if (changed && runState.gameLoaded) DBsave();
  runState.holdsGame = false;
  platform::Sys().files->Unlock(kGameLockFile);
}

void LookAtLatestGame() {
  if (runState.holdsGame) return;
  DBrefresh();
  if (CallerLeftHisSlot()) RunTransaction([] { return false; });
}

void EndWithoutLock() {
  char what[80];
  std::snprintf(what, sizeof what, "cannot lock the game with %s", kGameLockFile);
  TellFailure(what, platform::Sys().files->LastFailure());
  char message[80];
  std::snprintf(message, sizeof message, "[LOCK] Cannot open file [%s].  Aborting", kGameLockFile);
  LogEvent(message);
  SessionEnd();
}

}  // namespace kx
