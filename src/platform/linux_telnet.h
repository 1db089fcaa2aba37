// A caller's telnet connection that the BBS host opened, negotiated and handed over, served with
// the operations and status numbers of the serial library, so the game drives it as it drives a
// serial line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/serial_library.h"
#include "platform/telnet_framing.h"

namespace kx::platform {

// One telnet line at a time, on the port number it was adopted as. The queues are those of a
// serial line (128 bytes in, 255 out), but there is no line speed: what waits goes to the socket
// as fast as the socket takes it. The connection is the carrier: when the caller's side closes
// or resets it, or a write finds it broken, the error word reads as a break and carrier detect
// is clear, as on a serial line whose modem hung up.
class LinuxTelnetLine : public SerialLibrary {
 public:
  // There is no device to open: a telnet line only comes handed over. Status 2.
  int Open(int port, int rxSize, int txSize) override;
  // Takes `descriptor`, a connected stream socket; the host keeps it, open and as it was.
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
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
  WaitWatch LineWatch(int port, int mostWaiting) override;
  const char* LastFailure() override { return failure_; }

 private:
  bool Serves(int port) const { return socket_ >= 0 && port == port_; }
  void PumpLine();
  // Takes what the socket holds while the receive queue has room; true when it stopped because
  // the queue was full, with more perhaps still waiting.
  bool Receive();
  void Transmit();
  void WatchForHangUp();
  // The transmit queue's count: the game's bytes and the half of a doubled 0xFF still owed.
  int Waiting() const;
  int Failed(int descriptor, int error);

  int socket_ = -1;
  int port_ = 0;
  std::deque<unsigned char> rx_;
  std::deque<unsigned char> tx_;  // the game's bytes, framed only as they go to the socket
  std::size_t rxCapacity_ = 0;
  std::size_t txCapacity_ = 0;
  std::uint16_t errors_ = 0;
  bool dropped_ = false;
  // The socket took the first IAC of a doubled 0xFF but not the second, which goes next.
  bool owedIac_ = false;
  TelnetReader reader_;
  char failure_[96] = "";
};

}  // namespace kx::platform
