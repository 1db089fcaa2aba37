// The telnet line on Windows: the portable line over the handle of a WinSock socket that the BBS
// host opened, negotiated and handed over (DOOR32 comm type 2).
#pragma once

#include <cstdint>

#include "platform/telnet_line.h"
#include "platform/telnet_socket.h"

namespace kx::platform {

// The socket's calls over WinSock. While the line serves it the socket is tied to a network
// event (WSAEventSelect, which makes it non-blocking), set by the caller's bytes, a close, or
// room in the socket once a send found none: what a sleeping door waits on. WinSock is started
// once, at the first adoption; the socket is never closed.
class WindowsTelnetSocket : public TelnetSocket {
 public:
  WindowsTelnetSocket() = default;
  ~WindowsTelnetSocket() override;
  WindowsTelnetSocket(const WindowsTelnetSocket&) = delete;
  WindowsTelnetSocket& operator=(const WindowsTelnetSocket&) = delete;

  bool IsSocket(int handle) override;
  bool Take(int handle, char* failure, std::size_t size) override;
  void Release() override;
  SocketIo Read(unsigned char* into, std::size_t most, std::size_t& got) override;
  SocketIo Send(const unsigned char* bytes, std::size_t count, std::size_t& put) override;
  bool HungUp() override;
  bool WaitForRoom(int milliseconds) override;
  bool RunEnding() override;
  std::int64_t Nanoseconds() override;
  WaitWatch Watch(bool input, bool output) override;
  std::size_t Segment() override;
  int NoDelay() override;
  bool SetNoDelay(int on) override;
  // WinSock cannot read a socket's blocking mode: a socket handed over is taken as blocking, as
  // hosts hand it over.
  bool Blocking() override { return true; }
  void SetBlocking(bool blocking) override;

 private:
  std::uintptr_t socket_ = 0;
  void* event_ = nullptr;  // the socket's network event, made at the first adoption
};

class WindowsTelnetLine : public TelnetLine {
 public:
  WindowsTelnetLine() : TelnetLine(socket_) {}

 private:
  WindowsTelnetSocket socket_;
};

}  // namespace kx::platform
