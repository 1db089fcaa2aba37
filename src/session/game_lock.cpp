// The game's lock: KULVA.LCK beside the game, tried at once and then once a second
// while a run on another node finishes. The kernel lets go of it when the process ends.
#include "session/game_lock.h"

#include "platform/platform.h"
#include "terminal/serial.h"

namespace kx {
namespace {

constexpr int kRetryTicks = 18;  // about a second between two tries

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
