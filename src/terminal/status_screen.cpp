// The sysop's status screen on the local console during a remote run: who is on, on which line,
// since when and with how much time left, what the game is doing and the last alarm, and the line
// of the sysop's keys. Each drawing is built in one buffer and written to the console in one call.
#include "terminal/status_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "platform/platform.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "timekeeping/session_clock.h"

namespace kx {

namespace {

// A drawing under way: the bytes for the console, cut short rather than overrun.
struct Drawing {
  char bytes[2048];
  std::size_t length = 0;
};

__attribute__((format(printf, 2, 3))) void Add(Drawing& drawing, const char* format, ...) {
  std::size_t room = sizeof drawing.bytes - drawing.length;
  if (room <= 1) return;
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(drawing.bytes + drawing.length, room, format, args);
  va_end(args);
  if (written < 0) return;
  std::size_t added = static_cast<std::size_t>(written);
  drawing.length += added < room ? added : room - 1;
}

void AddRepeated(Drawing& drawing, const char* piece, int times) {
  for (int i = 0; i < times; ++i) Add(drawing, "%s", piece);
}

void Show(const Drawing& drawing) {
  platform::Sys().console->Write(drawing.bytes, drawing.length);
}

// What F1 shows under the status screen: the sysop's keys while a caller plays.
constexpr const char* kSysopKeysLine =
    "ESC end  Up/Down +/-1 min  Alt-H hang up  Alt-L lock out today  Alt-C chat";

// The column that centres a text in `width` columns; a text too long for it starts at column 1.
int CentredColumn(int width, const char* text) {
  int spare = width - static_cast<int>(std::strlen(text));
  return spare < 0 ? 1 : spare / 2;
}

// The time left and, once the caller is known, his last-play date.
void AddCallerFields(Drawing& d) {
  int left = TimeLeft();
  Add(d, "\x1B[14;31H\x1B[1;35m %02d:%02d", left / 60, left % 60);
  if (currentPlayer >= 0 && currentPlayer < kSlots) {
    Add(d, "\x1B[12;32H%.*s", kDateTextSize - 1, game.players[currentPlayer].lastPlayed);
  }
}

// Where the cursor rests between drawings, attributes off.
void AddCursorAtRest(Drawing& d) {
  Add(d, "\x1B[21;1H\x1B[0m");
}

}  // namespace

bool StatusScreenShown() {
  if (!callerInfo.remote) return false;
  // A host that serves its callers by telnet often sends a door's standard output to a log: the
  // screen is drawn there only when it is a terminal. A serial line's sysop has the console.
  return callerInfo.lineKind != LineKind::kTelnetSocket ||
         platform::Sys().console->OutputIsTerminal();
}

void DrawSysopScreen() {
  if (!StatusScreenShown()) return;
  Drawing d;
  Add(d, "\x1B[2J\x1B[1;31;40m\x1B[1;26H%s (Revision %4s)", kProgramName, kRevisionText);
  Add(d, "\x1B[1;34m\x1B[2;4H%s", kNoticeLine);
  Add(d, "\x1B[1;36;40m\x1B[4;%0dH%s\x1B[0m", CentredColumn(78, doorConfig.bbsName),
      doorConfig.bbsName);
  Add(d, "\x1B[5;%0dHSYSOP: %s\x1B[0m", CentredColumn(72, doorConfig.sysopName),
      doorConfig.sysopName);

  Add(d, "\x1B[0m\x1B[8;17H\xC9");
  AddRepeated(d, "\xCD", 40);
  Add(d, "\x1B[0m\x1B[8;57H\xBB");
  Add(d, "\x1B[9;17H\xBA  \x1B[1;36mUsername:  \x1B[1;35m %-20s", callerInfo.callerName);
  Add(d, "\x1B[0m\x1B[9;57H\xBA");
  Add(d, "\x1B[10;17H\xBA  \x1B[1;36mComm port: \x1B[1;35m %s", callerInfo.portName);
  Add(d, "\x1B[0m\x1B[10;57H\xBA");
  Add(d, "\x1B[11;17H\xBA  \x1B[1;36mBaud rate: \x1B[1;35m %d", callerInfo.baudRate);
  Add(d, "\x1B[0m\x1B[11;57H\xBA");
  Add(d, "\x1B[12;17H\xBA  \x1B[1;36mLast play: \x1B[1;35m ");
  Add(d, "\x1B[0m\x1B[12;57H\xBA");
  Add(d, "\x1B[13;17H\xBA  \x1B[1;36mDOOR open: \x1B[1;35m %02dh%02d", runState.startTime.hour,
      runState.startTime.minute);
  Add(d, "\x1B[0m\x1B[13;57H\xBA");
  Add(d, "\x1B[14;17H\xBA  \x1B[1;36mTime left: \x1B[1;35m %02d:%02d", runState.secondsAllowed / 60,
      runState.secondsAllowed % 60);
  Add(d, "\x1B[0m\x1B[14;57H\xBA");
  Add(d, "\x1B[15;17H\xC8");
  AddRepeated(d, "\xCD", 39);
  Add(d, "\x1B[0m\xBC");

  Add(d, "\x1B[17;20HACTIVITY:");
  Add(d, "\x1B[21;20H\x1B[1;7;36;45m  Press [ESCAPE] to terminate user.  \x1B[0m");
  Show(d);
}

void ShowActivity(const char* activity, const char* alarm) {
  if (!StatusScreenShown()) return;
  Drawing d;
  AddCallerFields(d);
  // Every update takes its colour from the generator; an alarm alone leaves the activity
  // standing as it was.
  int colour = platform::Draw(7);
  if (activity) Add(d, "\x1B[17;31H\x1B[1;3%dm%s        ", colour, activity);
  if (alarm) {
    Add(d, "\x1B[19;%0dH\x1B[1;5;33m ALARM!! %s", CentredColumn(69, alarm), alarm);
  }
  AddCursorAtRest(d);
  Show(d);
}

void ShowCallerFields() {
  if (!StatusScreenShown()) return;
  Drawing d;
  AddCallerFields(d);
  AddCursorAtRest(d);
  Show(d);
}

void ShowSysopKeys() {
  if (!StatusScreenShown()) return;
  Drawing d;
  Add(d, "\x1B[23;3H\x1B[0;1;36m%s", kSysopKeysLine);
  AddCursorAtRest(d);
  Show(d);
}

void ShowLineCharset(const char* charset) {
  if (!StatusScreenShown()) return;
  // The port's value starts in column 32; the box's right side stands in column 57.
  int column = 33 + static_cast<int>(std::strlen(callerInfo.portName));
  if (column + static_cast<int>(std::strlen(charset)) > 56) return;
  Drawing d;
  Add(d, "\x1B[10;%dH\x1B[1;35m%s\x1B[21;1H\x1B[0m", column, charset);
  Show(d);
}

}  // namespace kx
