// The caller's time allowance: the time left, the warnings of the last five minutes and the
// automatic logoff.
#pragma once

#include <cstdint>

namespace kx {

// One bit per warning still to give (bit m: m whole minutes left).
extern std::uint16_t TimeWarnMask;

// Whole seconds elapsed since the start of the run, as a signed 16-bit number.
std::int16_t ElapsedSeconds();
// The seconds the person has left: the allowance less the elapsed time; negative once over.
std::int16_t TimeLeft();
// Warns once per minute in the last five minutes; logs off (game saved) when the time is up.
void CheckTimeLeft();
// Logs off (game saved) when the time is up, and does nothing else: for a caller who waits
// idle where no command is read.
void LogOffWhenTimeIsUp();

}  // namespace kx
