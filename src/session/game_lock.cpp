// The game's lock: KULVA.LCK beside the game, tried at once and then every two ticks
// while a run on another node finishes. The kernel lets go of it when the process ends.
#include "session/game_lock.h"

#include "platform/platform.h"
#include "terminal/serial.h"

namespace kx {
namespace {

constexpr int kRetryTicks = 2;  // a run that ends is followed at once

}  // namespace

GameLock TakeGameLock(int waitTicks) {
  int waited = 0;
  for (;;) {
    platform::LockResult result = platform::Sys().files->TryLock(kGameLockFile);
    if (result == platform::LockResult::kTaken) return GameLock::kHeld;
    if (result == platform::LockResult::kFailed) return GameLock::kNoLock;
    if (waited >= waitTicks) return GameLock::kInUse;
    WaitTicks(kRetryTicks);
    waited += kRetryTicks;
  }
}

}  // namespace kx
