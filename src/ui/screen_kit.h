// The small operations every screen uses: colours that cost nothing on a plain terminal,
// clearing, the pause prompts, the question to callers without ANSI, and the date text.
#pragma once

#include <cstddef>

namespace kx {

constexpr std::size_t kTextBufferSize = 166;
// The shared buffer in which lines, prompts and messages are formatted.
extern char TextBuffer[kTextBufferSize];

extern const char* const MonthNames[13];  // indexed 1 to 12

void AnsiReset();
void AnsiNormal();
void AnsiRed();
void AnsiGreen();
void AnsiYellow();
void AnsiBlue();
void AnsiMagenta();
void AnsiCyan();
void AnsiWhite();
void AnsiBlink();

void ClearScreen();
// False when a caller without ANSI chose to quit.
bool AnsiCheck();
// True when the caller asked to stop.
bool AskMore();
void PressAnyKey();
void PressAnyKeyBottom();
// One key of the caller (an extended key of the console whole, as 0), a letter turned to upper
// case.
unsigned char UpperKey();
// Today's date as 11 characters, such as 07-Mar-1991, into `text` of at least 12 bytes.
void FormatDate(char* text);

}  // namespace kx
