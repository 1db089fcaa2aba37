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
#include "terminal/output.h"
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

// After a second of waiting for the game the caller learns why nothing happens, on the line
// his cursor is on; the line is cleared again once the game is his, before the answer comes.
constexpr int kTellWaitTicks = 18;
constexpr char kWaitingForTheGame[] = " One moment: another node is saving the game...";

void TellCallerTheGameIsSaved() {
  OUTPT(callerInfo.ansi ? "\r\x1b[K" : "\r");
  OUTPT(kWaitingForTheGame);
  OUTclr();
}

void EraseTheWaitNotice() {
  if (callerInfo.ansi) {
    OUTPT("\r\x1b[K");
    return;
  }
  char blanks[sizeof kWaitingForTheGame + 2];
  std::snprintf(blanks, sizeof blanks, "\r%*s\r", static_cast<int>(sizeof kWaitingForTheGame - 1),
                "");
  OUTPT(blanks);
}

// Waits for another node's transaction to end; false when the run is ending and the host has
// dropped the line. A run that is ending has no caller left to tell.
bool TakeGame() {
  GameWait wait;
  if (!runState.ending && !runState.withoutCaller) {
    wait.tellAfterTicks = kTellWaitTicks;
    wait.tell = TellCallerTheGameIsSaved;
  }
  GameLock lock = WaitForGame(wait);
  if (lock == GameLock::kGivenUp) return false;
  if (lock == GameLock::kNoLock) EndWithoutLock();
  if (wait.told) EraseTheWaitNotice();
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
