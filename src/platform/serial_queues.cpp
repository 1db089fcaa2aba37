// The serial library's queues, shared by the Linux and Windows lines.
#include "platform/serial_queues.h"

#include <algorithm>

#include "platform/serial_library.h"
#include "platform/transmit_queue.h"

namespace kx::platform {

void SerialQueues::SetSizes(int rxSize, int txSize) {
  rxCapacity = static_cast<std::size_t>(std::max(rxSize, 1));
  // One byte is held back, so a txSize of 256 leaves 255 usable; the floor of 1 keeps a size of 0
  // from becoming a huge unsigned capacity.
  txCapacity = static_cast<std::size_t>(std::max(txSize - 1, 1));
}

int SerialQueues::Waiting(int driverShare) const {
  return TransmitWaiting(static_cast<int>(tx.size()), driverShare, static_cast<int>(txCapacity));
}

int SerialQueues::Queue(int length, const char* text, int driverShare, bool accepting, int& sent) {
  int room = TransmitRoom(static_cast<int>(tx.size()), driverShare, static_cast<int>(txCapacity));
  // With length 10 and room 4, four bytes are queued and the result is kSerialQueueFull; a
  // negative length takes nothing.
  int take = accepting ? std::max(0, std::min(length, room)) : 0;
  tx.insert(tx.end(), text, text + take);
  sent = take;
  return take < length ? kSerialQueueFull : kSerialOk;
}

int SerialQueues::TakeKey(unsigned char& ch, int& waiting, std::uint16_t& errorsNow,
                          std::uint16_t errorsAfter) {
  // The error word is handed over before the empty check, so it is reported even without a key; ch
  // and waiting then stay unset.
  errorsNow = errors;
  errors = errorsAfter;
  if (rx.empty()) return kSerialNoChar;
  ch = rx.front();
  rx.pop_front();
  waiting = static_cast<int>(rx.size());
  return kSerialOk;
}

void SerialQueues::Count(int& count, std::uint16_t& errorsNow) const {
  count = static_cast<int>(rx.size());
  // These bits show again on each call until TakeKey replaces them.
  errorsNow = errors;
}

}  // namespace kx::platform
