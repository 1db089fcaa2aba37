// How full a transmit queue is once part of what waits has been handed on to the device's
// driver. The driver's share has not left the port yet, so it counts as waiting (a drained queue
// means the bytes are gone), but the queue and the driver's share together hold no more than the
// queue's size: its room is never negative, and a held line fills it and stays full.
#pragma once

namespace kx::platform {

// Bytes waiting to leave the port: the queue's own and the driver's, at most `capacity`.
int TransmitWaiting(int queueHeld, int driverHeld, int capacity);

// Bytes the queue takes now: what `capacity` leaves beside everything that waits.
int TransmitRoom(int queueHeld, int driverHeld, int capacity);

}  // namespace kx::platform
