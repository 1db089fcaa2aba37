// The telnet line over the calls of its socket. Reads and sends never block, and a broken
// connection is a dropped carrier, noticed where the game looks for one.
//
// Output is gathered as the console gathers it: what the game queues is framed (0xFF doubled) and
// kept, and leaves in one send when the door next waits (Pump), for a key, for room or for the
// time of a pause, or in whole segments once kGatherSize bytes have gathered. The socket's Nagle
// delay is turned off for the run, so a pushed screen leaves at once instead of after the
// caller's acknowledgement; the host gets the option back as it had it at close, and the socket
// in the blocking mode it was handed over in. What the gathered output holds has left the
// transmit queue, as bytes handed to a UART have; only what the socket refused counts there
// again, so a caller who stops reading fills the queue to 255.
//
// Input is read a bounded chunk at a time, and only the keys in it fill the receive queue: what
// does not fit waits here for room, and a flood of telnet commands costs one read per pass. While
// the reads find no key the chunk doubles, up to kMostReceiveChunk: the door then reads faster
// than a client floods at 6 MB/s, so a key behind the flood never waits for a backlog, and a
// flood without end costs a bounded share of the processor; the first key brings the chunk back
// to kReceiveChunk. A socket found empty is not read again for a millisecond unless the door
// waits (Pump): what comes meanwhile is read there, or wakes the wait's sleep at once, so the
// looks of one poll for a key cost one read, not four.
#include "platform/telnet_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/transmit_queue.h"

namespace kx::platform {
namespace {

// Reads a purge makes at most to empty the socket; a caller who floods it keeps the rest.
constexpr int kMostPurgeReads = 16;
// A socket found empty is taken as empty for this long, unless the door waits meanwhile.
constexpr std::int64_t kEmptyForNanoseconds = 1000000;

}  // namespace

int TelnetLine::Open(int port, int, int) {
  std::snprintf(failure_, sizeof failure_,
                "port %d: a telnet line comes only from the BBS, never opened here", port);
  return kSerialNoSuchPort;
}

int TelnetLine::Adopt(int port, int descriptor, int rxSize, int txSize) {
  if (serving_) {
    if (port == port_) return kSerialAlreadyOpen;
    std::snprintf(failure_, sizeof failure_, "port %d: a telnet line is served already", port);
    return kSerialNoSuchPort;
  }
  if (port < 1) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (!socket_.Take(descriptor, failure_, sizeof failure_)) return kSerialNoSuchPort;
  serving_ = true;
  port_ = port;
  rx_.clear();
  tx_.clear();
  rxCapacity_ = static_cast<std::size_t>(std::max(rxSize, 1));
  txCapacity_ = static_cast<std::size_t>(std::max(txSize - 1, 1));
  errors_ = 0;
  dropped_ = false;
  receivedStart_ = receivedEnd_ = 0;
  chunk_ = kReceiveChunk;
  foundEmptyAt_ = kNeverFoundEmpty;
  gathered_.clear();
  gathered_.reserve(kGatherSize);
  refused_ = false;
  reader_ = TelnetReader{};
  // A segment as the connection sends it; a socket without one (not TCP) sends what it is given.
  const std::size_t segment = socket_.Segment();
  segment_ = segment > 0 ? std::min(segment, kGatherSize) : kGatherSize;
  blockingFound_ = socket_.Blocking();
  TurnNoDelayOn();
  return kSerialOk;
}

bool TelnetLine::CanAdopt(int descriptor) {
  return descriptor >= 0 && socket_.IsSocket(descriptor);
}

void TelnetLine::TurnNoDelayOn() {
  noDelayFound_ = -1;
  const int found = socket_.NoDelay();
  if (found != 0) return;
  if (socket_.SetNoDelay(1)) noDelayFound_ = found;
}

void TelnetLine::RestoreNoDelay() {
  if (noDelayFound_ < 0) return;
  socket_.SetNoDelay(noDelayFound_);
  noDelayFound_ = -1;
}

void TelnetLine::NoteDropped() {
  // A lost connection reads as a break for as long as it stays lost; nothing can leave.
  dropped_ = true;
  errors_ |= kErrBreak;
  tx_.clear();
  gathered_.clear();
  refused_ = false;
}

void TelnetLine::TakeReceived() {
  while (receivedStart_ < receivedEnd_ && rx_.size() < rxCapacity_) {
    unsigned char key = 0;
    if (ReadTelnetByte(reader_, received_[receivedStart_++], key)) rx_.push_back(key);
  }
}

void TelnetLine::Receive() {
  TakeReceived();
  if (dropped_ || receivedStart_ < receivedEnd_ || rx_.size() >= rxCapacity_) return;
  std::size_t got = 0;
  switch (socket_.Read(received_, chunk_, got)) {
    case SocketIo::kMoved: {
      const std::size_t keysBefore = rx_.size();
      receivedStart_ = 0;
      receivedEnd_ = got;
      TakeReceived();
      chunk_ = rx_.size() > keysBefore ? kReceiveChunk : std::min(2 * chunk_, kMostReceiveChunk);
      return;
    }
    case SocketIo::kNothing:
      foundEmptyAt_ = socket_.Nanoseconds();
      return;
    case SocketIo::kGone:
      NoteDropped();
      return;
  }
}

void TelnetLine::LookAtTheLine() {
  if (dropped_) {
    errors_ |= kErrBreak;
    return;
  }
  TakeReceived();
  // A read that finds nothing, or the end, already tells whether the connection is there; only
  // a full receive queue, which leaves the socket unread, needs a look of its own.
  if (rx_.size() >= rxCapacity_) {
    if (socket_.HungUp()) NoteDropped();
  } else if (socket_.Nanoseconds() - foundEmptyAt_ >= kEmptyForNanoseconds) {
    Receive();
  }
}

void TelnetLine::Gather() {
  while (!tx_.empty() && !dropped_) {
    if (gathered_.size() + 2 > kGatherSize) {
      if (refused_) return;  // the socket is full: the rest waits in the queue
      SendGathered(false);
      if (gathered_.size() + 2 > kGatherSize) return;
    }
    unsigned char byte = tx_.front();
    tx_.pop_front();
    gathered_.push_back(byte);
    if (byte == kTelnetIac) gathered_.push_back(kTelnetIac);
  }
}

void TelnetLine::SendGathered(bool all) {
  if (dropped_ || gathered_.empty()) return;
  const std::size_t want = all ? gathered_.size() : gathered_.size() / segment_ * segment_;
  std::size_t done = 0;
  while (done < want) {
    std::size_t put = 0;
    SocketIo io = socket_.Send(gathered_.data() + done, want - done, put);
    if (io == SocketIo::kMoved) {
      done += put;
      continue;
    }
    if (io == SocketIo::kNothing) break;  // the socket is full
    NoteDropped();                        // a reset, a broken pipe: the connection is gone
    return;
  }
  gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(done));
  refused_ = done < want;
}

int TelnetLine::Waiting() const {
  return TransmitWaiting(static_cast<int>(tx_.size()), Refused(), static_cast<int>(txCapacity_));
}

int TelnetLine::SetLine(int port, const SerialLineParams&) {
  // A socket has no speed, parity or flow control to set.
  if (!Serves(port)) return kSerialNotOpen;
  LookAtTheLine();
  return kSerialOk;
}

int TelnetLine::PurgeIn(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // What the socket holds is read through the framing and thrown away, so that a negotiation
  // the purge cuts in two is still taken as one, never as keys.
  for (int read = 0; read < kMostPurgeReads && !dropped_; ++read) {
    foundEmptyAt_ = kNeverFoundEmpty;
    rx_.clear();
    receivedStart_ = receivedEnd_ = 0;
    Receive();
    if (receivedEnd_ == 0) break;  // the socket had nothing more
  }
  rx_.clear();
  receivedStart_ = receivedEnd_ = 0;
  return kSerialOk;
}

int TelnetLine::PurgeOut(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // What was gathered is framed already and stays: cut, it could leave half an IAC pair.
  tx_.clear();
  return kSerialOk;
}

int TelnetLine::OutQueued(int port, int& count) {
  count = 0;
  if (!Serves(port)) return kSerialNotOpen;
  Gather();
  count = Waiting();
  return kSerialOk;
}

int TelnetLine::Send(int port, int length, const char* text, int& sent) {
  sent = 0;
  if (!Serves(port)) return kSerialNotOpen;
  Gather();
  int room = TransmitRoom(static_cast<int>(tx_.size()), Refused(), static_cast<int>(txCapacity_));
  int take = std::max(0, std::min(length, room));
  // Into a lost connection the bytes go nowhere, as they would on a line whose modem hung up.
  if (!dropped_) tx_.insert(tx_.end(), text, text + take);
  Gather();
  sent = take;
  return take < length ? kSerialQueueFull : kSerialOk;
}

int TelnetLine::ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  if (!Serves(port)) return kSerialNotOpen;
  if (rx_.empty()) LookAtTheLine();
  errors = errors_;
  errors_ = 0;
  if (rx_.empty()) return kSerialNoChar;
  ch = rx_.front();
  rx_.pop_front();
  TakeReceived();
  waiting = static_cast<int>(rx_.size());
  return kSerialOk;
}

int TelnetLine::InQueued(int port, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  if (!Serves(port)) return kSerialNotOpen;
  if (rx_.empty()) LookAtTheLine();
  count = static_cast<int>(rx_.size());
  errors = errors_;
  return kSerialOk;
}

int TelnetLine::UartStatus(int port) {
  if (!Serves(port)) return 0;
  LookAtTheLine();
  Gather();
  int line = Waiting() > 0 ? 0 : kLineHoldingEmpty | kLineTransmitterEmpty;
  int modem = ModemStatusWithoutModemLines(!dropped_);
  return line * 256 + modem;
}

int TelnetLine::SetOption(int port, int, int) {
  // The lines kept up at close are the connection itself, which the host keeps in any case.
  if (!Serves(port)) return kSerialNotOpen;
  return kSerialOk;
}

void TelnetLine::DrainAtClose() {
  const std::int64_t start = socket_.Nanoseconds();
  for (;;) {
    SendGathered(true);
    if (dropped_ || gathered_.empty()) return;
    // Once the host has hung up or asked the door to end, nothing is waited for.
    if (socket_.RunEnding()) return;
    const std::int64_t spentMs = (socket_.Nanoseconds() - start) / 1000000;
    if (spentMs >= kCloseDrainMs) return;
    if (!socket_.WaitForRoom(static_cast<int>(kCloseDrainMs - spentMs))) return;
  }
}

int TelnetLine::Close(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // What still waits in the queue is dropped, as the serial library did; what was gathered has
  // left the queue and goes, if the socket takes it in time. The socket stays open, with its
  // Nagle setting and blocking mode as the host had them.
  DrainAtClose();
  RestoreNoDelay();
  socket_.Release();
  socket_.SetBlocking(blockingFound_);
  serving_ = false;
  port_ = 0;
  rx_.clear();
  tx_.clear();
  gathered_.clear();
  refused_ = false;
  receivedStart_ = receivedEnd_ = 0;
  return kSerialOk;
}

void TelnetLine::Pump() {
  if (!serving_) return;
  foundEmptyAt_ = kNeverFoundEmpty;
  LookAtTheLine();
  Gather();
  SendGathered(true);
  // What the queue held behind a full gather goes too, unless the socket is full already.
  if (!tx_.empty() && !refused_) {
    Gather();
    SendGathered(true);
  }
}

// A sleep wakes for the caller's bytes while the receive queue has room, and for room in the
// socket once it refused output. There is no line speed to reckon with, and a full queue or a
// dropped connection is not watched, so neither can wake a sleep again and again.
WaitWatch TelnetLine::LineWatch(int port, int) {
  if (!Serves(port) || dropped_ || rx_.size() >= rxCapacity_) return WaitWatch{};
  return socket_.Watch(receivedStart_ == receivedEnd_, refused_);
}

}  // namespace kx::platform
