// The local console under the shared console (platform/editing_console): the game's screens
// drawn on a console through its own calls (platform/windows/console_screen), not left to its
// escape-sequence processing, which consoles before Windows 10 lack and wine's does badly; the
// game's bytes as they are on a pipe or a file; keys from the console's input events, a cursor or
// function key as an extended key with the scan code the console gives; a host's pipe or file on
// standard input read by a thread of its own, a byte a key; a closed console or the end of input
// reported as end of input.
#include <algorithm>

#include "platform/windows/services.h"
#include "platform/windows/stream_input.h"

namespace kx::platform {
namespace {

HANDLE Input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

void WriteAll(const char* bytes, std::size_t length) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (length > 0) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1 << 16));
    if (!WriteFile(out, bytes, chunk, &put, nullptr) || put == 0) return;  // gone: dropped
    bytes += put;
    length -= put;
  }
}

// A key the console reports with no character of its own that is no key of the game's either:
// the shift keys and the locks.
bool IsModifierKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

// A letter typed with Alt held (and no Ctrl, which with the right Alt is AltGr typing a
// character): an extended key with the letter's scan code, as DOS gave Alt-H to the sysop.
bool IsAltChord(const KEY_EVENT_RECORD& key) {
  const DWORD state = key.dwControlKeyState;
  if (!(state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))) return false;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) return false;
  const WORD letter = key.wVirtualKeyCode;
  return letter >= 'A' && letter <= 'Z' && key.wVirtualScanCode != 0;
}

}  // namespace

void WindowsConsole::WriteOut(const char* bytes, std::size_t length) {
  if (OutputIsTerminal()) {
    DrawOnConsole(bytes, length);
  } else {
    WriteAll(bytes, length);
  }
}

void WindowsConsole::DrawOnConsole(const char* bytes, std::size_t length) {
  if (!utf8_) {
    if (!screen_.Write(bytes, length)) WriteAll(bytes, length);
    return;
  }
  // The shared console made UTF-8 of the game's bytes: the console's calls take them back.
  char cp437[1024];
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (count + 4 > sizeof cp437) {
      screen_.Write(cp437, count);
      count = 0;
    }
    count += DecodeUtf8Byte(decoder_, static_cast<unsigned char>(bytes[i]),
                            reinterpret_cast<unsigned char*>(cp437 + count));
  }
  if (count > 0) screen_.Write(cp437, count);
}

bool WindowsConsole::TakeConsoleEvents(bool wait) {
  HANDLE in = Input();
  for (;;) {
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(in, &pending)) return false;
    if (pending == 0) {
      if (!wait || !keys_.empty()) return true;
      HANDLE handles[2] = {in, RunEndingEvent()};
      DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      if (woke != WAIT_OBJECT_0) return woke == WAIT_OBJECT_0 + 1;
      continue;
    }
    INPUT_RECORD events[32];
    DWORD got = 0;
    if (!ReadConsoleInputA(in, events, std::min<DWORD>(pending, 32), &got)) return false;
    for (DWORD i = 0; i < got; ++i) {
      if (events[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
      if (!key.bKeyDown) continue;
      int entry = static_cast<unsigned char>(key.uChar.AsciiChar);
      if (IsAltChord(key)) {
        entry = kExtendedFlag | (key.wVirtualScanCode & 0xFF);
      } else if (entry == 0) {
        if (IsModifierKey(key.wVirtualKeyCode) || key.wVirtualScanCode == 0) continue;
        entry = kExtendedFlag | (key.wVirtualScanCode & 0xFF);
      }
      for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) keys_.push_back(entry);
    }
  }
}

void WindowsConsole::TakeInput(bool wait) {
  if (lost_ || !keys_.empty()) return;
  if (wait) Flush();  // nothing gathered is held while the door waits
  bool open = InputIsConsole() ? TakeConsoleEvents(wait) : TakeStreamInput(keys_, wait);
  if (!open || ConsoleClosed()) lost_ = true;
}

WaitWatch WindowsConsole::KeyWatch() {
  WaitWatch watch;
  if (Lost() || EndAsked()) return watch;
  TakeInput(false);
  if (!keys_.empty()) {
    watch.ready = true;
    return watch;
  }
  if (!lost_) {
    watch.descriptor = NumberOfHandle(InputIsConsole() ? Input() : StreamInputEvent());
    watch.input = true;
  }
  return watch;
}

int WindowsConsole::NextEntry(bool wait) {
  for (;;) {
    if (keys_.empty()) {
      if (EndAsked()) return kEndOfInput;  // told to end: no more keys are waited for
      TakeInput(wait);
    }
    if (keys_.empty()) return lost_ || EndAsked() ? kEndOfInput : kNoKey;
    int entry = keys_.front();
    keys_.pop_front();
    // The LF of a CR LF that ended the last line read belongs to that line.
    bool skip = skipLineFeed_ && entry == '\n';
    skipLineFeed_ = false;
    if (!skip) return entry;
  }
}

bool WindowsConsole::Lost() {
  return lost_ || ConsoleClosed();
}

bool WindowsConsole::OutputIsTerminal() {
  if (outputIsTerminal_ < 0) {
    DWORD mode;
    outputIsTerminal_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? 1 : 0;
  }
  return outputIsTerminal_ == 1;
}

}  // namespace kx::platform
