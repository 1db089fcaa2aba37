// The signal flags, raised by the handlers alone (an async-signal-safe store), and the poll that
// wakes for them.
#include "platform/linux_signals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace kx::platform {
namespace {

volatile std::sig_atomic_t hangup = 0;
volatile std::sig_atomic_t ending = 0;

bool AnySignalled() {
  return hangup != 0 || ending != 0;
}

}  // namespace

bool HangupSignalled() {
  return hangup != 0;
}

void NoteHangupSignal() {
  hangup = 1;
}

bool EndSignalled() {
  return ending != 0;
}

void NoteEndSignal() {
  ending = 1;
}

int PollUnlessSignalled(pollfd* fds, nfds_t count, int timeoutMs) {
  if (timeoutMs == 0) {
    // No sleep, so nothing to miss: a plain look.
    if (AnySignalled()) {
      errno = EINTR;
      return -1;
    }
    return ::poll(fds, count, 0);
  }
  // Held back from here to the sleep, where ppoll lets them in: a signal that comes after the
  // look at the flags ends the sleep instead of being slept through.
  sigset_t held;
  sigemptyset(&held);
  for (int number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&held, number);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  int ready = -1;
  if (AnySignalled()) {
    errno = EINTR;
  } else {
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    ready = ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, &before);
  }
  int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ready;
}

}  // namespace kx::platform
