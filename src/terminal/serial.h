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

// Returns after n timer ticks, sleeping; the serial queues keep moving meanwhile. A host's
// hang-up or end request noticed at one of its ticks ends the run (CheckHostHangup).
void WaitTicks(int n);
// Ticks from `start` to `now`, across midnight when the count went back to 0.
std::uint32_t TicksElapsed(std::uint32_t start, std::uint32_t now);

// Opens the remote caller's port, or takes over the serial line or telnet socket the BBS handed
// over, and sets it up at the listed speed nearest his (a socket has no speed); ends the process
// when it cannot be opened.
void OpenPort();

}  // namespace kx
