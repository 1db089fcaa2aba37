// Raw mode of the local terminal, switched on in one place and put back by every way out: the
// exit hook, the process end and the signal handlers all call RestoreTerminal.
#include "platform/linux_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace kx::platform {
namespace {

// Process-wide because the signal handlers must reach them.
termios savedSettings;
termios rawSettings;
volatile std::sig_atomic_t started = 0;  // savedSettings hold what we found
volatile std::sig_atomic_t raw = 0;      // the terminal is ours to put back
volatile std::sig_atomic_t hangup = 0;

void RestoreAtExit() {
  RestoreTerminal();
}

// The game's keys as DOS delivered them: one at a time without echo, Enter as CR, Ctrl-S,
// Ctrl-Q and Ctrl-Z as keys. Ctrl-C and Ctrl-\ still raise their signals (the break). Output
// processing is left as it was.
termios RawFrom(const termios& found) {
  termios t = found;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  return t;
}

// A line read: the terminal's canonical editing with echo, Enter ending the line. The end-of-file
// key is switched off, so only a hang-up ends the local keyboard.
termios LineFrom(const termios& found) {
  termios t = found;
  t.c_cc[VEOF] = _POSIX_VDISABLE;
  t.c_iflag |= ICRNL;
  t.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  return t;
}

// TCSANOW, never a flushing variant: keys typed ahead stay to be read.
void Apply(const termios& settings) {
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

}  // namespace

bool StartRawTerminal() {
  if (started) return raw != 0;
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  termios found;
  if (tcgetattr(STDIN_FILENO, &found) != 0) return false;
  savedSettings = found;
  rawSettings = RawFrom(found);
  started = 1;
  std::atexit(RestoreAtExit);
  raw = 1;
  Apply(rawSettings);
  return true;
}

bool TerminalIsRaw() {
  return raw != 0;
}

void UseTerminalLineMode() {
  if (raw) Apply(LineFrom(savedSettings));
}

void UseTerminalKeyMode() {
  if (raw) Apply(rawSettings);
}

void RestoreTerminal() {
  if (!raw) return;
  raw = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

bool HangupSignalled() {
  return hangup != 0;
}

void NoteHangupSignal() {
  hangup = 1;
}

}  // namespace kx::platform
