// Raw mode of the local terminal, switched on in one place and put back by every way out: the
// exit hook, the process end and the signal handlers all call RestoreTerminal.
#include "platform/linux/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace kx::platform {
namespace {

// Process-wide because the signal handlers must reach them.
termios savedSettings;
termios rawSettings;
volatile std::sig_atomic_t started = 0;  // savedSettings hold what we found
volatile std::sig_atomic_t raw = 0;      // the terminal is ours to put back
bool breakKeysAreKeys = false;           // the console is the caller's: no Ctrl-C break

void RestoreAtExit() {
  RestoreTerminal();
}

// The game's keys as DOS delivered them: one at a time without echo, Enter as CR, Ctrl-S,
// Ctrl-Q and Ctrl-Z as keys. Ctrl-C and Ctrl-\ raise their signals (the sysop's break) unless
// the console is the caller's, whose Ctrl-C is a key like any other. Output processing is left
// as it was.
termios RawFrom(const termios& found) {
  termios t = found;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (breakKeysAreKeys) {
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  } else {
    t.c_lflag |= ISIG;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  return t;
}

// TCSANOW, never a flushing variant: keys typed ahead stay to be read.
void Apply(const termios& settings) {
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

// A terminal we may set: our controlling terminal while we are in its foreground (a background
// job that set it would be stopped), or a terminal that is not our controlling terminal at all,
// where no job control applies.
bool MaySetTerminal() {
  if (!isatty(STDIN_FILENO)) return false;
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground >= 0) return foreground == getpgrp();
  return errno == ENOTTY;
}

}  // namespace

bool StartRawTerminal() {
  if (started) return raw != 0;
  if (!MaySetTerminal()) return false;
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

bool TerminalEditsLines() {
  if (raw || !isatty(STDIN_FILENO)) return false;
  termios now;
  return tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) != 0;
}

void TakeBreakKeysAsKeys() {
  breakKeysAreKeys = true;
  if (!raw) return;
  rawSettings = RawFrom(savedSettings);
  Apply(rawSettings);
}

void RestoreTerminal() {
  if (!raw) return;
  raw = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

}  // namespace kx::platform
