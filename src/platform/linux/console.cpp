// The local terminal under the shared console (platform/editing_console): the game's bytes
// written to standard output, keys read one at a time from standard input (a cursor or function
// key's escape sequence as an extended key), and a lost terminal reported as end of input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/services.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/terminal_keys.h"

namespace kx::platform {
namespace {

bool RunEnding() {
  return HangupSignalled() || EndSignalled();
}

// Writes every byte or drops what a gone or failing console refuses. Once a hang-up or the
// host's end request has come, nothing is waited for: a terminal's write that the signal cut
// short (it returns what it wrote, not an interruption) and a write the terminal has no room
// for drop the rest, so a caller who has stopped reading cannot hold the run's ending.
void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(STDOUT_FILENO, bytes, length);
    if (put > 0) {
      bytes += put;
      length -= static_cast<std::size_t>(put);
      if (length > 0 && RunEnding()) return;
      continue;
    }
    if (put < 0 && errno == EINTR) {
      if (RunEnding()) return;
      continue;
    }
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output was left non-blocking by whoever started us: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (PollUnlessSignalled(&out, 1, -1) < 0) {
        if (errno != EINTR || RunEnding()) return;
        continue;
      }
      if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      continue;
    }
    return;  // EIO after a hang-up, EPIPE, a full disk: the rest is dropped
  }
}

}  // namespace

void LinuxConsole::WriteOut(const char* bytes, std::size_t length) {
  WriteAll(bytes, length);
}

bool LinuxConsole::LinesEditedByTerminal() {
  return TerminalEditsLines();
}

WaitWatch LinuxConsole::KeyWatch() {
  WaitWatch watch;
  // A console that is gone, or a door told to end, reads no more keys: nothing to wake for.
  if (Lost() || EndSignalled()) return watch;
  if (!keys_.empty() || unread_ != kNoByte) {
    watch.ready = true;
    return watch;
  }
  watch.descriptor = STDIN_FILENO;
  watch.input = true;
  return watch;
}

int LinuxConsole::ReadByte(int timeoutMs) {
  if (lost_) return kEndOfInput;
  if (timeoutMs != 0) Flush();  // nothing gathered is held while the door waits
  for (;;) {
    if (HangupSignalled()) {
      lost_ = true;
      return kEndOfInput;
    }
    // Told to end: no more keys are waited for, though the console itself is still there.
    if (EndSignalled()) return kEndOfInput;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = PollUnlessSignalled(&in, 1, timeoutMs);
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

bool LinuxConsole::Lost() {
  return lost_ || HangupSignalled();
}

bool LinuxConsole::OutputIsTerminal() {
  // Asked at every look for the sysop's key; standard output stays what it was at the start.
  if (outputIsTerminal_ < 0) outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
  return outputIsTerminal_ == 1;
}

}  // namespace kx::platform
