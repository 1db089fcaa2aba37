// The consoles' shared output gathering, key reading and line editing.
#include "platform/editing_console.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kx::platform {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;

}  // namespace

void EditingConsole::Write(const char* bytes, std::size_t length) {
  Gather(bytes, length);
  Flush();
}

void EditingConsole::Gather(const char* bytes, std::size_t length) {
  if (!utf8_) {
    if (gatheredLength_ + length > kGatherSize) Flush();
    if (length >= kGatherSize) {
      WriteOut(bytes, length);  // too large to gather: it leaves as it is, after the rest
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

void EditingConsole::Flush() {
  std::size_t length = gatheredLength_;
  gatheredLength_ = 0;
  if (length > 0) WriteOut(gathered_, length);
}

int EditingConsole::NextKey(bool wait) {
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

bool EditingConsole::KeyWaiting() {
  if (!keys_.empty()) return true;
  // Input may be at its end, which is no key, or hold the sequence of a key the game has no use
  // for: read it to be sure, and keep the key for the next read.
  int entry = NextEntry(false);
  if (entry < 0) return false;
  keys_.push_front(entry);
  return true;
}

int EditingConsole::ReadKey() {
  int key = NextKey(true);
  return key < 0 ? kEndOfInput : key;
}

bool EditingConsole::ReadLine(char* line, std::size_t size) {
  if (size == 0) return false;
  // A scan code whose 0 was read as a key is no part of the line.
  if (scanCodeNext_ && !keys_.empty()) keys_.pop_front();
  scanCodeNext_ = false;
  const bool edited = LinesEditedByTerminal();
  std::size_t count = 0;
  bool any = false;
  for (;;) {
    int entry = NextEntry(true);
    if (entry < 0) break;
    any = true;
    if (entry & kExtendedFlag) continue;  // a cursor or function key has no place in a line
    if (entry == '\r' || entry == '\n') {
      skipLineFeed_ = entry == '\r';  // the LF of a CR LF is the same line end
      if (!edited) Write("\n\r", 2);
      break;
    }
    if (!edited && (entry == kBackspace || entry == kDelete)) {
      if (count > 0) {
        --count;
        Write("\b \b", 3);
      }
      continue;
    }
    if (count + 1 >= size) continue;  // past the buffer: neither kept nor echoed
    line[count++] = static_cast<char>(entry);
    // A control key is kept but not shown: sent back as it is, it would act on the terminal.
    if (!edited && entry >= 0x20) {
      const char echo = static_cast<char>(entry);
      Write(&echo, 1);
    }
  }
  line[count] = '\0';
  return any;
}

}  // namespace kx::platform
