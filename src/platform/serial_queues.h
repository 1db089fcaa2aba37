// The receive and transmit queues of a serial line as the serial library keeps them on every
// system, and the calls that read and fill them the same way whatever device stands behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kx::platform {

struct SerialQueues {
  std::deque<unsigned char> rx;
  std::deque<unsigned char> tx;
  std::size_t rxCapacity = 0;
  std::size_t txCapacity = 0;
  std::uint16_t errors = 0;

  // The queues' sizes as the game opens the port (one byte of the transmit queue is never used).
  void SetSizes(int rxSize, int txSize);
  // What waits to leave, the device's `driverShare` included, never more than the queue holds.
  int Waiting(int driverShare) const;
  // Queues what fits of `text` beside the device's share (none when `accepting` is false, as on
  // a line that is gone); `sent` is how much. kSerialQueueFull when not all of it fitted.
  int Queue(int length, const char* text, int driverShare, bool accepting, int& sent);
  // Takes the next key and the error word, which then reads `errorsAfter`.
  int TakeKey(unsigned char& ch, int& waiting, std::uint16_t& errors, std::uint16_t errorsAfter);
  // The keys waiting and the error word, left as it is.
  void Count(int& count, std::uint16_t& errorsNow) const;
};

}  // namespace kx::platform
