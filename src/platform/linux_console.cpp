// The local terminal: the game's bytes written at once to standard output (or shown as UTF-8),
// keys read one at a time from standard input, and a lost terminal reported as end of input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/linux_platform.h"
#include "platform/linux_terminal.h"
#include "platform/terminal_keys.h"

namespace kx::platform {
namespace {

// Writes every byte or drops what a gone or failing console refuses; never buffers.
void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(STDOUT_FILENO, bytes, length);
    if (put > 0) {
      bytes += put;
      length -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output was left non-blocking by whoever started us: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&out, 1, -1) < 0 && errno != EINTR) return;
      if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      continue;
    }
    return;  // EIO after a hang-up, EPIPE, a full disk: the rest is dropped
  }
}

}  // namespace

void LinuxConsole::Write(const char* bytes, std::size_t length) {
  if (!utf8_) {
    WriteAll(bytes, length);
    return;
  }
  // The whole text goes out in one write when it fits, so a screen is not torn apart.
  char out[4096];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (used + 3 > sizeof out) {
      WriteAll(out, used);
      used = 0;
    }
    used += Cp437ToUtf8(static_cast<unsigned char>(bytes[i]), out + used);
  }
  WriteAll(out, used);
}

int LinuxConsole::ReadByte(int timeoutMs) {
  if (lost_) return kEndOfInput;
  for (;;) {
    if (HangupSignalled()) {
      lost_ = true;
      return kEndOfInput;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&in, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return kNoByte;
    if (ready < 0 || !(in.revents & POLLIN)) {
      lost_ = true;  // hung up, or no input at all
      return kEndOfInput;
    }
    unsigned char byte;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (timeoutMs == 0) return kNoByte;
      continue;
    }
    lost_ = true;  // end of input, EIO of a lost terminal
    return kEndOfInput;
  }
}

int LinuxConsole::ExtendedKey() {
  int next = ReadByte(kSequenceGapMs);
  if (next < 0) return kEscape;  // nothing follows at once: the ESC key itself
  if (next != '[' && next != 'O') {
    unread_ = next;
    return kEscape;
  }
  char sequence[16];
  int length = 0;
  for (int ch = next;; ch = ReadByte(kSequenceGapMs)) {
    if (ch < 0) return kNoByte;  // cut short: no key
    bool ends = EndsEscapeSequence(sequence, length, ch);
    if (length + 1 < static_cast<int>(sizeof sequence)) sequence[length++] = static_cast<char>(ch);
    if (ends) break;
  }
  sequence[length] = '\0';
  int scanCode = ScanCodeOf(sequence);
  if (scanCode == 0) return kNoByte;  // a key the game has no use for
  return kExtendedFlag | scanCode;
}

int LinuxConsole::NextEntry(bool wait) {
  for (;;) {
    if (!keys_.empty()) {
      int entry = keys_.front();
      keys_.pop_front();
      return entry;
    }
    int byte = unread_;
    unread_ = kNoByte;
    if (byte == kNoByte) byte = ReadByte(wait ? -1 : 0);
    if (byte == kNoByte || byte == kEndOfInput) return byte;
    // The LF of a CR LF that ended the last line read belongs to that line.
    bool skip = skipLineFeed_ && byte == '\n';
    skipLineFeed_ = false;
    if (skip) continue;
    if (byte != kEscape || !TerminalIsRaw()) return byte;
    int entry = ExtendedKey();
    if (entry != kNoByte) return entry;
  }
}

int LinuxConsole::NextKey(bool wait) {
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

bool LinuxConsole::KeyWaiting() {
  if (!keys_.empty()) return true;
  // A readable input may be at its end, which is no key, or hold the sequence of a key the
  // game has no use for: read it to be sure, and keep the key for the next read.
  int entry = NextEntry(false);
  if (entry < 0) return false;
  keys_.push_front(entry);
  return true;
}

int LinuxConsole::ReadKey() {
  int key = NextKey(true);
  return key < 0 ? kEndOfInput : key;
}

bool LinuxConsole::ReadLine(char* line, std::size_t size) {
  if (size == 0) return false;
  // A scan code whose 0 was read as a key is no part of the line.
  if (scanCodeNext_ && !keys_.empty()) keys_.pop_front();
  scanCodeNext_ = false;
  std::size_t count = 0;
  bool any = false;
  bool ended = false;
  auto keep = [&](int ch) {
    any = true;
    if (count + 1 < size) line[count++] = static_cast<char>(ch);
  };
  // Keys already read ahead open the line; an extended key has no place in it.
  while (!ended && (!keys_.empty() || unread_ != kNoByte)) {
    int entry = unread_;
    if (!keys_.empty()) {
      entry = keys_.front();
      keys_.pop_front();
    } else {
      unread_ = kNoByte;
    }
    if (entry & kExtendedFlag) continue;
    any = true;
    if (entry == '\r' || entry == '\n') {
      skipLineFeed_ = entry == '\r' && !TerminalIsRaw();
      ended = true;
    } else {
      keep(entry);
    }
  }
  if (!ended && TerminalIsRaw()) {
    if (count > 0) Write(line, count);  // echo what was read ahead; the terminal echoes the rest
    UseTerminalLineMode();
    for (;;) {
      int ch = ReadByte(-1);
      if (ch == kEndOfInput) break;
      any = true;
      if (ch == '\n' || ch == '\r') break;
      keep(ch);
    }
    UseTerminalKeyMode();
  } else if (!ended) {
    for (;;) {
      int ch = NextKey(true);
      if (ch < 0) break;
      any = true;
      if (ch == '\n') break;
      if (ch == '\r') {
        skipLineFeed_ = true;
        break;
      }
      keep(ch);
    }
  }
  line[count] = '\0';
  return any;
}

bool LinuxConsole::Lost() {
  return lost_ || HangupSignalled();
}

}  // namespace kx::platform
