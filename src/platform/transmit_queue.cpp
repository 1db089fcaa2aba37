// The transmit queue's count with the driver's share in it, kept within the queue's size.
#include "platform/transmit_queue.h"

#include <algorithm>

namespace kx::platform {

int TransmitWaiting(int queueHeld, int driverHeld, int capacity) {
  // Each part is at most the queue's size here, so the sum cannot overflow.
  int limit = std::max(capacity, 0);
  return std::min(std::clamp(queueHeld, 0, limit) + std::clamp(driverHeld, 0, limit), limit);
}

int TransmitRoom(int queueHeld, int driverHeld, int capacity) {
  return std::max(capacity, 0) - TransmitWaiting(queueHeld, driverHeld, capacity);
}

}  // namespace kx::platform
