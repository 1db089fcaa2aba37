// The screen kit. (Placeholder until it lands.)
#include "ui/screen_kit.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace kx {

char TextBuffer[kTextBufferSize];

const char* const MonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AnsiReset() {}
void AnsiNormal() {}
void AnsiRed() {}
void AnsiGreen() {}
void AnsiYellow() {}
void AnsiBlue() {}
void AnsiMagenta() {}
void AnsiCyan() {}
void AnsiWhite() {}
void AnsiBlink() {}
void ClearScreen() {}
bool AnsiCheck() { return true; }
bool AskMore() { return false; }
void PressAnyKey() {}
void PressAnyKeyBottom() {}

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
