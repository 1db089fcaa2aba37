// The console's modes, switched in one place and put back by every way out: keys one at a time
// without echo (Ctrl-C still the break unless the console is the caller's), the code page of the
// game's bytes (437) or UTF-8, and the colour text had before the door drew.
#include <atomic>
#include <cstdlib>

#include "platform/windows/services.h"

namespace kx::platform {
namespace {

struct FoundModes {
  bool input = false;  // the input mode below was found and is ours to put back
  bool output = false;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  WORD attributes = 0;  // the colour of the console's text
};

FoundModes found;
std::atomic<bool> started{false};
std::atomic<bool> restored{false};
bool breakKeysAreKeys = false;

DWORD KeysModeFrom(DWORD mode) {
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE);
  mode |= ENABLE_EXTENDED_FLAGS;
  if (breakKeysAreKeys) {
    mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);
  } else {
    mode |= ENABLE_PROCESSED_INPUT;
  }
  return mode;
}

void RestoreAtExit() {
  RestoreConsoleModes();
}

}  // namespace

bool InputIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void StartConsoleModes(bool utf8) {
  if (started.exchange(true)) return;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  found.input = GetConsoleMode(in, &found.inputMode) != 0;
  found.output = GetConsoleMode(out, &found.outputMode) != 0;
  found.inputCodePage = GetConsoleCP();
  found.outputCodePage = GetConsoleOutputCP();
  std::atexit(RestoreAtExit);
  if (found.input) {
    SetConsoleMode(in, KeysModeFrom(found.inputMode));
    SetConsoleCP(437);  // keys arrive as the game's code page 437 bytes
  }
  if (found.output) {
    // The screens are drawn through the console's calls, never as escape sequences: its output
    // mode stays as it was, on every console alike.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out, &info)) found.attributes = info.wAttributes;
    SetConsoleOutputCP(utf8 ? CP_UTF8 : 437);
  }
}

void TakeBreakKeysAsKeysOnConsole() {
  breakKeysAreKeys = true;
  if (found.input && !restored)
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), KeysModeFrom(found.inputMode));
}

void RestoreConsoleModes() {
  if (!started || restored.exchange(true)) return;
  if (found.input) {
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), found.inputMode);
    SetConsoleCP(found.inputCodePage);
  }
  if (found.output) {
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), found.outputMode);
    SetConsoleOutputCP(found.outputCodePage);
    if (found.attributes != 0)
      SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), found.attributes);
  }
}

}  // namespace kx::platform
