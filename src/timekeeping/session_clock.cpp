// The session clock. (Placeholder: the time left only, until the time limits land.)
#include "timekeeping/session_clock.h"

#include "platform/platform.h"
#include "session/run.h"

namespace kx {

std::uint16_t TimeWarnMask = 0xFFFF;

std::int16_t ElapsedSeconds() {
  return static_cast<std::int16_t>(platform::Sys().clock->CalendarSeconds() - runState.runStart);
}

std::int16_t TimeLeft() { return static_cast<std::int16_t>(runState.secondsAllowed - ElapsedSeconds()); }

void CheckTimeLeft() {}

}  // namespace kx
