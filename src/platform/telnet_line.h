// A caller's telnet connection that the BBS host opened, negotiated and handed over, served with
// the operations and status numbers of the serial library, so the game drives it as it drives a
// serial line. One piece for every system, over the socket calls each system gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "platform/serial_library.h"
#include "platform/telnet_framing.h"
#include "platform/telnet_socket.h"

namespace kx::platform {

// One telnet line at a time, on the port number it was adopted as. The queues are those of a
// serial line (128 bytes in, 255 out), but there is no line speed: what leaves the transmit
// queue is framed at once and gathered, as the console gathers a screen, and goes to the socket
// when the door next waits (Pump) or a full buffer's whole segments are ready. The connection
// is the carrier: when the caller's side closes or resets it, or a write finds it broken, the
// error word reads as a break and carrier detect is clear, as on a serial line whose modem hung
// up.
class TelnetLine : public SerialLibrary {
 public:
  explicit TelnetLine(TelnetSocket& socket) : socket_(socket) {}
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  // There is no device to open: a telnet line only comes handed over. Status 2.
  int Open(int port, int rxSize, int txSize) override;
  // Takes `descriptor`, a connected stream socket; the host keeps it, open and as it was.
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
  // True when `descriptor` is an open socket.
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
  // The door is about to wait: takes what the caller sent and pushes out all that is gathered.
  void Pump() override;
  WaitWatch LineWatch(int port, int mostWaiting) override;
  const char* LastFailure() override { return failure_; }

  // Bytes read from the socket in one pass: kReceiveChunk, growing to kMostReceiveChunk while
  // the reads find no key; and the most framed output gathered. At most, the passes of a tick
  // read some 1 MB (about 19 MB/s, a tenth of a core); a larger chunk would buy no key sooner
  // behind a flood a client really sends, only more processor for one without end.
  static constexpr std::size_t kReceiveChunk = 4096;
  static constexpr std::size_t kMostReceiveChunk = 16384;
  static constexpr std::size_t kGatherSize = 16384;
  // How long a close waits for the socket to take the gathered output; what is left then is lost.
  static constexpr int kCloseDrainMs = 1000;

 private:
  bool Serves(int port) const { return serving_ && port == port_; }
  // One bounded pass over the socket's input: what was read before and did not fit the receive
  // queue first, then at most one read of chunk_ bytes. Bytes that make no key (telnet commands,
  // a subnegotiation) cost no more than their share of that one read.
  void Receive();
  // Turns read bytes into keys while the receive queue has room.
  void TakeReceived();
  // Receive, or a look for a hang-up when the queue has no room.
  void LookAtTheLine();
  // Frames what waits in the transmit queue into the gathered output while it has room; a full
  // gather sends its whole segments.
  void Gather();
  // Sends the gathered output: all of it, or only its whole segments.
  void SendGathered(bool all);
  // The transmit queue's count: the game's bytes and the gathered output the socket refused.
  int Waiting() const;
  int Refused() const { return refused_ ? static_cast<int>(gathered_.size()) : 0; }
  void NoteDropped();
  // Turns the socket's Nagle delay off for the run (a pushed screen leaves at once), noting how
  // the host had it; RestoreNoDelay gives it back.
  void TurnNoDelayOn();
  void RestoreNoDelay();
  // At close: waits a little for the socket to take what is gathered, unless the run is ending
  // on the host's word.
  void DrainAtClose();

  TelnetSocket& socket_;
  bool serving_ = false;
  int port_ = 0;
  std::deque<unsigned char> rx_;
  std::deque<unsigned char> tx_;  // the game's bytes, framed only as they leave the queue
  std::size_t rxCapacity_ = 0;
  std::size_t txCapacity_ = 0;
  std::uint16_t errors_ = 0;
  bool dropped_ = false;
  unsigned char received_[kMostReceiveChunk];  // read, not yet turned into keys
  std::size_t receivedStart_ = 0;
  std::size_t receivedEnd_ = 0;
  std::size_t chunk_ = kReceiveChunk;  // what the next read takes at most
  // When a read last found the socket empty, on the socket's clock in nanoseconds.
  static constexpr std::int64_t kNeverFoundEmpty = std::numeric_limits<std::int64_t>::min() / 2;
  std::int64_t foundEmptyAt_ = kNeverFoundEmpty;
  std::vector<unsigned char> gathered_;  // framed for the socket, in order
  bool refused_ = false;                 // the socket refused part of gathered_ at the last send
  std::size_t segment_ = kGatherSize;    // a full segment of the connection
  int noDelayFound_ = -1;                // the host's TCP_NODELAY, when the door changed it
  bool blockingFound_ = true;            // the host's blocking mode, given back at close
  TelnetReader reader_;
  char failure_[96] = "";
};

}  // namespace kx::platform
