// The flags the signal handlers raise for the game to find at its next wait, input or output,
// and a poll that never sleeps through one of them.
#pragma once

#include <poll.h>
#include <time.h>

namespace kx::platform {

// The console hung up (SIGHUP).
bool HangupSignalled();
void NoteHangupSignal();

// The door was told to end: a termination request (SIGTERM), or an interrupt (SIGINT, SIGQUIT)
// while the console carries the caller or no sysop watches it.
bool EndSignalled();
void NoteEndSignal();

// Noting either makes the console's output non-blocking, from the handler itself: the run is
// ending, and a caller who has stopped reading must not hold the door in a write. A write that
// was already waiting is interrupted by the signal, and none that starts later can wait. Every
// way out of the process puts the output back as it was found.
void PutBackConsoleOutput();

// poll(2), except that it gives up as interrupted (-1 with errno EINTR) when a hang-up or an end
// request has come or comes while it waits. The look at the flags and the sleep are one step
// (the signals are held back between the two), so a signal that arrives just before the sleep
// still ends it. Safe to call with the signals' handlers not installed.
int PollUnlessSignalled(pollfd* fds, nfds_t count, int timeoutMs);

// The poll of a sleep, until the monotonic clock reaches `deadline` (0 when it has already): the
// time left is taken after the signals are held, so the sleep ends on time however late it
// starts. It gives up as interrupted for a hang-up or an end request that no sleep has yet
// ended for (TakeSignalNewToSleeps), whether it came long before the sleep, just before it (after
// the game's last look at the flags) or during it. One that has ended a sleep is no reason to end
// another, or every sleep of the run's ending would end at once.
int SleepPollUnlessSignalled(pollfd* fds, nfds_t count, const timespec& deadline);

// True when a hang-up or an end request has come that no sleep has ended for yet; from then on
// it counts as one that has.
bool TakeSignalNewToSleeps();

// The time from now until `deadline` on the monotonic clock, 0 when it has passed.
timespec MonotonicTimeUntil(const timespec& deadline);

}  // namespace kx::platform
