// The signal flags, raised by the handlers alone (an async-signal-safe store), and the poll that
// wakes for them.
#include "platform/linux/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace kx::platform {
namespace {

volatile std::sig_atomic_t hangup = 0;
volatile std::sig_atomic_t ending = 0;
volatile std::sig_atomic_t outputMadeNonBlocking = 0;  // by KeepConsoleOutputFromWaiting

constexpr int kHangupFlag = 1;
constexpr int kEndFlag = 2;
constexpr int kEveryFlag = kHangupFlag | kEndFlag;
// The flags that have already ended a sleep; the handlers never touch it.
int sleepEndedFor = 0;

// Async-signal-safe: called from the handlers, keeping errno for the code they interrupted.
void KeepConsoleOutputFromWaiting() {
  if (outputMadeNonBlocking) return;
  int saved = errno;
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0)
    outputMadeNonBlocking = 1;
  errno = saved;
}

int FlagsUp() {
  return (hangup != 0 ? kHangupFlag : 0) | (ending != 0 ? kEndFlag : 0);
}

bool AnySignalled() {
  return FlagsUp() != 0;
}

// Held back from the look at the flags to the sleep, where ppoll lets them in.
sigset_t HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&held, number);
  return held;
}

// ppoll with the signals held from the look at the `heeded` flags to the sleep: a signal that
// comes after the look ends the sleep instead of being slept through. The sleep lasts until
// `deadline` on the monotonic clock when one is given, else timeoutMs (-1: no limit).
int HeldPoll(pollfd* fds, nfds_t count, int timeoutMs, const timespec* deadline, int heeded) {
  sigset_t held = HeldSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  int ready = -1;
  if ((FlagsUp() & heeded) != 0) {
    errno = EINTR;
  } else {
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    if (deadline) limit = MonotonicTimeUntil(*deadline);
    ready = ::ppoll(fds, count, deadline || timeoutMs >= 0 ? &limit : nullptr, &before);
  }
  int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ready;
}

}  // namespace

bool HangupSignalled() {
  return hangup != 0;
}

void NoteHangupSignal() {
  hangup = 1;
  KeepConsoleOutputFromWaiting();
}

bool EndSignalled() {
  return ending != 0;
}

void NoteEndSignal() {
  ending = 1;
  KeepConsoleOutputFromWaiting();
}

void PutBackConsoleOutput() {
  if (!outputMadeNonBlocking) return;
  outputMadeNonBlocking = 0;
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags & ~O_NONBLOCK);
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
  return HeldPoll(fds, count, timeoutMs, nullptr, kEveryFlag);
}

int SleepPollUnlessSignalled(pollfd* fds, nfds_t count, const timespec& deadline) {
  return HeldPoll(fds, count, -1, &deadline, kEveryFlag & ~sleepEndedFor);
}

bool TakeSignalNewToSleeps() {
  int news = FlagsUp() & ~sleepEndedFor;
  sleepEndedFor |= news;
  return news != 0;
}

timespec MonotonicTimeUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    left.tv_sec -= 1;
  }
  if (left.tv_sec < 0) return timespec{0, 0};
  return left;
}

}  // namespace kx::platform
