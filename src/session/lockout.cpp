// The sysop's lock-outs of the day in "KULVA.OUT": one text line a caller, the date as YYYYMMDD,
// a blank and his name. Only today's lines count, so a lock-out ends at midnight by itself; the
// next lock-out drops the lines of past days.
#include "session/lockout.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/lifecycle.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/run.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr std::size_t kDateLength = 8;  // YYYYMMDD

struct DateText {
  char text[24];  // room for any numbers, though a real date takes kDateLength
};

DateText Today() {
  const platform::CivilDate date = platform::Sys().clock->Today();
  DateText today{};
  std::snprintf(today.text, sizeof today.text, "%04d%02d%02d", date.year, date.month, date.day);
  return today;
}

// The name on a line of today's, or nullptr for a line of another day (or no lock-out at all).
const char* NameLockedOutOn(char* line, const DateText& today) {
  line[std::strcspn(line, "\n")] = '\0';
  if (std::strncmp(line, today.text, kDateLength) != 0 || line[kDateLength] != ' ') return nullptr;
  return line + kDateLength + 1;
}

// Today's lines of the file, each ending in "\n".
std::string TodaysLines(const DateText& today) {
  std::string lines;
  platform::TextFile file;
  if (!platform::OpenText(file, kLockOutFile, platform::OpenMode::kRead)) return lines;
  char line[kDateLength + 1 + kNameSize + 2];
  while (platform::ReadTextLine(file, line, sizeof line)) {
    // A line too long for the buffer is no lock-out of ours: its rest is skipped with it.
    bool whole = std::strchr(line, '\n') != nullptr;
    const char* name = NameLockedOutOn(line, today);
    if (name && whole) lines.append(line).append("\n");
    while (!whole && platform::ReadTextLine(file, line, sizeof line))
      whole = std::strchr(line, '\n') != nullptr;
  }
  platform::CloseText(file);
  return lines;
}

}  // namespace

bool LockOutForToday(const char* name) {
  const DateText today = Today();
  std::string lines = TodaysLines(today);
  char line[sizeof today.text + kNameSize + 2];
  std::snprintf(line, sizeof line, "%s %.*s\n", today.text, kNameSize - 1, name);
  lines.append(line);
  platform::TextFile file;
  if (!platform::OpenText(file, kLockOutFile, platform::OpenMode::kWrite)) return false;
  bool written = platform::WriteText(file, lines.c_str());
  return platform::CloseText(file) && written;
}

bool LockedOutToday(const char* name) {
  const DateText today = Today();
  std::string lines = TodaysLines(today);
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end - at);
    if (SamePlayerName(line.c_str() + kDateLength + 1, name)) return true;
    at = end + 1;
  }
  return false;
}

void RefuseLockedOutCaller() {
  ShowActivity("Locked out", nullptr);
  LogEvent("Locked out by the sysop for today");
  ClearScreen();
  AnsiMagenta();
  OUTPT("SORRY!");
  AnsiReset();
  OUTPT("\a The sysop has locked you out of Kultivax for today.\n\r");
  OUTPT("Please try again tomorrow.\n\r");
  PressAnyKey();
  SessionEnd();
}

}  // namespace kx
