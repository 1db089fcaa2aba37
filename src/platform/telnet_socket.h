// The few calls a telnet line makes on its socket, which each system gives: read what is there,
// send what fits, a look for a hang-up, a wait for room, the socket's options, the clock, and
// what a sleeping door watches. Nothing here ever blocks but WaitForRoom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wait_watch.h"

namespace kx::platform {

// What a read or a send did: moved bytes, found none to read or no room, or found the
// connection gone (closed or reset by the caller's side, broken, a dead socket).
enum class SocketIo { kMoved, kNothing, kGone };

class TelnetSocket {
 public:
  virtual ~TelnetSocket() = default;

  // True when `handle` names an open socket.
  virtual bool IsSocket(int handle) = 0;
  // Takes `handle`, a connected stream socket, for the run; false with the reason in `failure`.
  virtual bool Take(int handle, char* failure, std::size_t size) = 0;
  // Lets the socket go: the host has it back, open, as the line found it but for the options
  // the line gives back itself.
  virtual void Release() = 0;

  // Reads at most `most` bytes; `got` is how many when kMoved.
  virtual SocketIo Read(unsigned char* into, std::size_t most, std::size_t& got) = 0;
  // Sends what the socket takes of `count` bytes; `put` is how many when kMoved.
  virtual SocketIo Send(const unsigned char* bytes, std::size_t count, std::size_t& put) = 0;
  // True when the connection shows a hang-up or an error without being read.
  virtual bool HungUp() = 0;
  // Waits up to `milliseconds` for room in the socket; false when none came, or the run ends.
  virtual bool WaitForRoom(int milliseconds) = 0;
  // True once the host has hung up or asked the door to end: nothing is waited for then.
  virtual bool RunEnding() = 0;
  // A monotonic clock in nanoseconds.
  virtual std::int64_t Nanoseconds() = 0;
  // What a sleep watches: the caller's bytes (`input`), room once a send found none (`output`).
  virtual WaitWatch Watch(bool input, bool output) = 0;

  // The connection's full segment in bytes, 0 where it has none (not TCP, or not told).
  virtual std::size_t Segment() = 0;
  // TCP_NODELAY: 0 or 1 as the socket has it, -1 where it cannot be read.
  virtual int NoDelay() = 0;
  virtual bool SetNoDelay(int on) = 0;
  // The socket's blocking mode, as the host will find it once the line lets go.
  virtual bool Blocking() = 0;
  virtual void SetBlocking(bool blocking) = 0;
};

}  // namespace kx::platform
