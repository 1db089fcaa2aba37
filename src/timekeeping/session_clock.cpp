// The session clock: the time left of the run's allowance, the warnings of the caller's last
// five minutes and the automatic logoff once the allowance is used up.
#include "timekeeping/session_clock.h"

#include <cstdio>

#include "platform/platform.h"
#include "session/run.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

std::uint16_t TimeWarnMask = 0xFFFF;

namespace {

constexpr const char* kAutoLogoff = "Auto-Logoff! (Timelimit)";
constexpr int kWarnedMinutes = 5;

std::int64_t SecondsSinceStart() {
  return platform::Sys().clock->CalendarSeconds() - runState.runStart;
}

// Held at the ends of the 16-bit range rather than wrapped, so a run of more than nine hours
// never reads as one that has just begun.
std::int16_t Clamp16(std::int64_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<std::int16_t>(value);
}

std::int16_t LeftAfter(std::int64_t elapsed) {
  return Clamp16(runState.secondsAllowed - elapsed);
}

[[noreturn]] void AutoLogoff() {
  OUTPT("\a\n\r\n\r");
  AnsiBlink();
  OUTPT("\aAUTO-LOGOFF initiated...!\n\r\n\r");
  AnsiReset();
  ShowActivity(nullptr, kAutoLogoff);
  LogEvent(kAutoLogoff);
  SaveAndExit();
}

// Using up the allowance exactly still passes; the first second beyond it does not.
void LogOffWhenOver(std::int64_t elapsed) {
  if (elapsed > runState.secondsAllowed) AutoLogoff();
}

// Announces the minute that has begun (m whole minutes left is "m + 1 minutes").
void WarnMinutesLeft(int wholeMinutes) {
  OUTPT("\a\n\r\n\r");
  AnsiBlink();
  std::snprintf(TextBuffer, sizeof TextBuffer, "\aWARNING! %d minutes left!\n\r\n\r",
                wholeMinutes + 1);
  OUTPT(TextBuffer);
  AnsiReset();
  ShowActivity(nullptr, "Door time warning!");
}

}  // namespace

std::int16_t ElapsedSeconds() {
  return Clamp16(SecondsSinceStart());
}

std::int16_t TimeLeft() {
  return LeftAfter(SecondsSinceStart());
}

void LogOffWhenTimeIsUp() {
  LogOffWhenOver(SecondsSinceStart());
}

void CheckTimeLeft() {
  std::int64_t elapsed = SecondsSinceStart();
  LogOffWhenOver(elapsed);

  int wholeMinutes = LeftAfter(elapsed) / 60;
  if (wholeMinutes >= kWarnedMinutes) return;
  std::uint16_t bit = static_cast<std::uint16_t>(1u << wholeMinutes);
  if ((TimeWarnMask & bit) == 0) return;
  TimeWarnMask = static_cast<std::uint16_t>(TimeWarnMask & ~bit);
  WarnMinutesLeft(wholeMinutes);
}

}  // namespace kx
