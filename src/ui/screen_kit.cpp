// The screen kit: colour switches that send nothing to a plain terminal, clearing the caller's
// screen, the "More?" and any-key pauses, the question put to callers without ANSI, and the
// date text of screens, bulletins and the log.
#include "ui/screen_kit.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"

namespace kx {

char TextBuffer[kTextBufferSize];

const char* const MonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

constexpr unsigned char kEscape = 27;

// Sends a colour or cursor sequence, to a caller with ANSI only.
void SendAnsi(const char* sequence) {
  if (callerInfo.ansi) OUTPT(sequence);
}

// One of the six background colours 42 to 47, drawn from the run's one generator.
int RandomBackground() {
  return 42 + platform::Draw(6);
}

}  // namespace

void AnsiReset() {
  SendAnsi("\x1b[0m");
}
void AnsiNormal() {
  SendAnsi("\x1b[0;1m");
}
void AnsiRed() {
  SendAnsi("\x1b[1;31m");
}
void AnsiGreen() {
  SendAnsi("\x1b[1;32m");
}
void AnsiYellow() {
  SendAnsi("\x1b[1;33m");
}
void AnsiBlue() {
  SendAnsi("\x1b[1;34m");
}
void AnsiMagenta() {
  SendAnsi("\x1b[1;35m");
}
void AnsiCyan() {
  SendAnsi("\x1b[1;36m");
}
void AnsiWhite() {
  SendAnsi("\x1b[1;37m");
}
void AnsiBlink() {
  SendAnsi("\x1b[5m");
}

void ClearScreen() {
  // What still waits in a remote caller's queue belongs to the screen being wiped.
  if (callerInfo.remote) SerialPurgeOut(callerInfo.portNumber);
  OUTPT(callerInfo.ansi ? "\x1b[0m\x1b[2J\x1b[H" : "\f\r\n");
}

bool AnsiCheck() {
  if (callerInfo.ansi) return true;
  OUTPT("\n\rThis program requires ANSI support!\n\r");
  for (;;) {
    OUTPT("Do you want to [C]ontinue or [Q]uit?  ");
    unsigned char key = UpperKey();
    if (key == 'C') return true;
    if (key == 'Q' || key == kEscape) return false;
  }
}

bool AskMore() {
  // The page must have reached the caller before his key time-out starts.
  OUTclr();
  OUTPT("\n\r");
  if (callerInfo.ansi) {
    std::snprintf(TextBuffer, sizeof TextBuffer, "\x1b[5;7;%2dmMore?\x1b[0m", RandomBackground());
    OUTPT(TextBuffer);
  } else {
    OUTPT("MORE?");
  }
  OUTPT(" [C]ontinue [S]top ");
  unsigned char key = UpperKey();
  OUTPT("\n\r");
  return key == 'S' || key == kEscape;
}

void PressAnyKey() {
  AnsiReset();
  OUTPT("\n\rPress ");
  if (callerInfo.ansi) {
    std::snprintf(TextBuffer, sizeof TextBuffer, "\x1b[5;7;%0dmany", RandomBackground());
    OUTPT(TextBuffer);
  } else {
    OUTPT("*ANY*");
  }
  AnsiReset();
  OUTPT(" key to continue...");
  OUTclr();
  ReadWholeKey();
  OUTPT("\n\r");
}

void PressAnyKeyBottom() {
  SendAnsi("\x1b[23;1H");
  PressAnyKey();
  SendAnsi("\x1b[23;H\x1b[K");
}

unsigned char UpperKey() {
  unsigned char key = ReadWholeKey();
  return key >= 'a' && key <= 'z' ? static_cast<unsigned char>(key - 'a' + 'A') : key;
}

void FormatDate(char* text) {
  platform::CivilDate today = platform::Sys().clock->Today();
  int month = today.month >= 1 && today.month <= 12 ? today.month : 1;
  // Days and years out of range are folded into their fields, so the text is always 11 long.
  unsigned day = static_cast<unsigned>(today.day) % 100u;
  unsigned year = static_cast<unsigned>(today.year) % 10000u;
  char date[32];
  std::snprintf(date, sizeof date, "%02u-%3s-%04u", day, MonthNames[month], year);
  std::memcpy(text, date, 12);
  text[11] = '\0';
}

}  // namespace kx
