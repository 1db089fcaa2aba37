// The local console: the game's bytes written to standard output (or shown as UTF-8), at once or
// gathered until the door next waits; keys from the console's input events, an extended key
// (a cursor or function key) as 0 and the scan code the console gives, as DOS delivered it; a
// host's pipe or file on standard input read by a thread of its own, a byte a key; lines edited and
// echoed here as DOS's console did; a closed console or the end of input reported as end of input.
#include <algorithm>

#include "platform/cp437.h"
#include "platform/windows/services.h"
#include "platform/windows/stream_input.h"

namespace kx::platform {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;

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

}  // namespace

void WindowsConsole::Write(const char* bytes, std::size_t length) {
  Gather(bytes, length);
  Flush();
}

void WindowsConsole::Gather(const char* bytes, std::size_t length) {
  if (!utf8_) {
    if (gatheredLength_ + length > kGatherSize) Flush();
    if (length >= kGatherSize) {
      WriteAll(bytes, length);
      return;
    }
    std::copy_n(bytes, length, gathered_ + gatheredLength_);
    gatheredLength_ += length;
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (gatheredLength_ + 3 > kGatherSize) Flush();
    gatheredLength_ +=
        Cp437ToUtf8(static_cast<unsigned char>(bytes[i]), gathered_ + gatheredLength_);
  }
}

void WindowsConsole::Flush() {
  std::size_t length = gatheredLength_;
  gatheredLength_ = 0;
  if (length > 0) WriteAll(gathered_, length);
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
      if (entry == 0) {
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

int WindowsConsole::NextKey(bool wait) {
  bool scanCode = scanCodeNext_;
  scanCodeNext_ = false;
  int entry = NextEntry(wait);
  if (!scanCode && entry >= 0 && (entry & kExtendedFlag)) {
    keys_.push_front(entry & 0xFF);  // the scan code comes with the next read
    scanCodeNext_ = true;
    return 0;
  }
  return entry;
}

bool WindowsConsole::KeyWaiting() {
  if (!keys_.empty()) return true;
  int entry = NextEntry(false);
  if (entry < 0) return false;
  keys_.push_front(entry);
  return true;
}

int WindowsConsole::ReadKey() {
  int key = NextKey(true);
  return key < 0 ? kEndOfInput : key;
}

bool WindowsConsole::ReadLine(char* line, std::size_t size) {
  if (size == 0) return false;
  if (scanCodeNext_ && !keys_.empty()) keys_.pop_front();
  scanCodeNext_ = false;
  std::size_t count = 0;
  bool any = false;
  for (;;) {
    int entry = NextEntry(true);
    if (entry < 0) break;
    any = true;
    if (entry & kExtendedFlag) continue;
    if (entry == '\r' || entry == '\n') {
      skipLineFeed_ = entry == '\r';
      Write("\n\r", 2);
      break;
    }
    if (entry == kBackspace || entry == kDelete) {
      if (count > 0) {
        --count;
        Write("\b \b", 3);
      }
      continue;
    }
    if (count + 1 >= size) continue;
    line[count++] = static_cast<char>(entry);
    if (entry >= 0x20) {
      const char echo = static_cast<char>(entry);
      Write(&echo, 1);
    }
  }
  line[count] = '\0';
  return any;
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
