// A caller's telnet connection that a Windows BBS host opened, negotiated and handed over as a
// socket handle (DOOR32 comm type 2), served with the operations and status numbers of the
// serial library, as its Linux twin serves a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/serial_library.h"
#include "platform/telnet_framing.h"

namespace kx::platform {

// One telnet line at a time, on the port number it was adopted as: the queues of a serial line
// (128 bytes in, 255 out) and no line speed. The connection is the carrier: when the caller's
// side closes or resets it, or a send finds it broken, the error word reads as a break and
// carrier detect is clear. WinSock is started once, at the first adoption; the socket is never
// closed and is given back blocking, as hosts hand it over.
class WindowsTelnetLine : public SerialLibrary {
 public:
  int Open(int port, int rxSize, int txSize) override;
  // Takes `descriptor`, the handle of a connected stream socket.
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
  // True when `descriptor` is the handle of an open socket.
  bool CanAdopt(int descriptor) override;
  int SetLine(int port, const SerialLineParams& params) override;
  int PurgeIn(int port) override;
  int PurgeOut(int port) override;
  int OutQueued(int port, int& count) override;
  int Send(int port, int length, const char* text, int& sent) override;
  int ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) override;
  int InQueued(int port, int& count, std::uint16_t& errors) override;
  int UartStatus(int port) override;
  int SetOption(int port, int option, int value) override;
  int Close(int port) override;
  void Pump() override;
  WindowsTelnetLine() = default;
  ~WindowsTelnetLine() override;
  WindowsTelnetLine(const WindowsTelnetLine&) = delete;
  WindowsTelnetLine& operator=(const WindowsTelnetLine&) = delete;
  // The socket's network event (WSAEventSelect): set by the caller's bytes, a close, or room in
  // the socket once a send found none.
  WaitWatch LineWatch(int port, int mostWaiting) override;
  const char* LastFailure() override { return failure_; }

 private:
  bool Serves(int port) const { return serving_ && port == port_; }
  void PumpLine();
  bool Receive();
  void Transmit();
  int Waiting() const;
  int Failed(int descriptor, int error);

  std::uintptr_t socket_ = 0;
  bool serving_ = false;
  void* event_ = nullptr;  // the socket's network event, made at the first adoption
  int port_ = 0;
  std::deque<unsigned char> rx_;
  std::deque<unsigned char> tx_;
  std::size_t rxCapacity_ = 0;
  std::size_t txCapacity_ = 0;
  std::uint16_t errors_ = 0;
  bool dropped_ = false;
  bool owedIac_ = false;
  TelnetReader reader_;
  char failure_[96] = "";
};

}  // namespace kx::platform
