// The telnet line on Linux: the portable line over a socket descriptor that the BBS host opened,
// negotiated and handed over.
#pragma once

#include "platform/telnet_line.h"
#include "platform/telnet_socket.h"

namespace kx::platform {

// The socket's calls over a descriptor. Reads and sends never block (MSG_DONTWAIT), so the
// descriptor's own flags, which the host shares, are left as the host set them; sends never
// raise SIGPIPE.
class LinuxTelnetSocket : public TelnetSocket {
 public:
  bool IsSocket(int handle) override;
  bool Take(int handle, char* failure, std::size_t size) override;
  void Release() override {}  // nothing was tied to the descriptor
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
  bool Blocking() override;
  void SetBlocking(bool blocking) override;

 private:
  int socket_ = -1;
};

class LinuxTelnetLine : public TelnetLine {
 public:
  LinuxTelnetLine() : TelnetLine(socket_) {}

 private:
  LinuxTelnetSocket socket_;
};

}  // namespace kx::platform
