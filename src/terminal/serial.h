// The caller's serial line as the game calls it: the library's operations with their status
// numbers, the wait on the timer tick, and the opening of the caller's port.
#pragma once

#include <cstdint>

#include "platform/serial_library.h"

namespace kx {

using platform::SerialLineParams;

int SerialOpen(int port, int rxSize, int txSize, int address, int irq);
int SerialSetLine(int port, const SerialLineParams& params);
int SerialPurgeIn(int port);
int SerialPurgeOut(int port);
int SerialOutQueued(int port, int& count);
int SerialSend(int port, int length, const char* text, int& sent);
int SerialReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors);
int SerialInQueued(int port, int& count, std::uint16_t& errors);
int SerialUartStatus(int port, int& lineStatus, int& modemStatus);
int SerialSetOption(int port, int option, int value);
int SerialClose(int port);
// The bytes `length` bytes of the game's text take on the caller's line (more than `length` when
// the line sends UTF-8), and how many of them fit in `room` bytes of it.
int SerialLineBytes(const char* text, int length);
int SerialTextFitting(const char* text, int length, int room);

// Returns after n timer ticks, sleeping; the serial queues keep moving meanwhile, the sleep
// waking at once for what the caller's line brings or takes. A host's hang-up or end request
// ends the run (CheckHostHangup) as soon as it comes.
void WaitTicks(int n);

// Called for a key at the console while the door waits.
using ConsoleKeyHandler = void (*)();

// What may end a wait of the caller's before its ticks have passed. Each is looked at as soon as
// the sleep wakes for it, never at a tick boundary, so the ticks a wait counts stay the same:
// a byte only ends it sooner.
struct WaitEnds {
  // A byte (or a line error) arrives on the caller's line. Such a wait sleeps to its end in one
  // sleep once the line has no output left to move, instead of waking at every tick.
  bool key = false;
  int mostWaiting = -1;  // no more than this many bytes wait to leave the caller's port
  // Called at once for a key at the console (the sysop's ESC); the wait then goes on. Null
  // leaves the console unwatched.
  ConsoleKeyHandler consoleKey = nullptr;
  // Called at once when a run has saved the game (the board on the caller's screen may be
  // behind); the wait then goes on. Null leaves the game unwatched.
  ConsoleKeyHandler gameSaved = nullptr;
};

// WaitTicks(n) that ends sooner as `ends` says: true when the n ticks passed, false when it
// ended sooner.
bool WaitTicksUnless(int n, const WaitEnds& ends);
// The same, giving the ticks it waited: n when they all passed, fewer when it ended sooner.
int TicksWaitedUnless(int n, const WaitEnds& ends);

// Ticks from `start` to `now`, across midnight when the count went back to 0.
std::uint32_t TicksElapsed(std::uint32_t start, std::uint32_t now);

// Opens the remote caller's port, or takes over the serial line or telnet socket the BBS handed
// over; ends the process when it cannot be opened. A port it opens is set to the caller's speed
// when the system has it, else to the listed speed nearest his; a handed serial line keeps the
// speed and flow control the host set (a socket has none).
void OpenPort();

}  // namespace kx
