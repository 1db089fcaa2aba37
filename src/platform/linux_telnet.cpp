// The telnet line over its socket. Every call, and Pump at every tick of a wait, moves bytes
// between the queues and the socket with reads and writes that never block (MSG_DONTWAIT), so
// the descriptor's own flags, which the host shares, are left as the host set them. Writes never
// raise SIGPIPE: a broken connection is a dropped carrier, noticed where the game looks for one.
#include "platform/linux_telnet.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/transmit_queue.h"

namespace kx::platform {

int LinuxTelnetLine::Failed(int descriptor, int error) {
  std::snprintf(failure_, sizeof failure_, "descriptor %d: %s", descriptor, std::strerror(error));
  return kSerialNoSuchPort;
}

int LinuxTelnetLine::Open(int port, int, int) {
  std::snprintf(failure_, sizeof failure_,
                "port %d: a telnet line comes only from the BBS, never opened here", port);
  return kSerialNoSuchPort;
}

int LinuxTelnetLine::Adopt(int port, int descriptor, int rxSize, int txSize) {
  if (socket_ >= 0) {
    if (port == port_) return kSerialAlreadyOpen;
    std::snprintf(failure_, sizeof failure_, "port %d: a telnet line is served already", port);
    return kSerialNoSuchPort;
  }
  if (port < 1) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0)
    return Failed(descriptor, errno);
  if (type != SOCK_STREAM) return Failed(descriptor, EPROTOTYPE);
  socket_ = descriptor;
  port_ = port;
  rx_.clear();
  tx_.clear();
  rxCapacity_ = static_cast<std::size_t>(std::max(rxSize, 1));
  txCapacity_ = static_cast<std::size_t>(std::max(txSize - 1, 1));
  errors_ = 0;
  dropped_ = false;
  owedIac_ = false;
  reader_ = TelnetReader{};
  return kSerialOk;
}

void LinuxTelnetLine::PumpLine() {
  // A read that finds nothing, or the end, already tells whether the connection is there; only
  // a full receive queue, which leaves the socket unread, needs a look of its own.
  bool queueFull = !dropped_ && Receive();
  if (!dropped_) Transmit();
  if (!dropped_ && queueFull) WatchForHangUp();
  if (dropped_) {
    // A lost connection reads as a break for as long as it stays lost; nothing can leave.
    errors_ |= kErrBreak;
    tx_.clear();
    owedIac_ = false;
  }
}

bool LinuxTelnetLine::Receive() {
  while (rx_.size() < rxCapacity_) {
    // Each byte from the socket gives at most one key, so what is read always fits.
    unsigned char buffer[256];
    std::size_t want = std::min(sizeof buffer, rxCapacity_ - rx_.size());
    ssize_t got = ::recv(socket_, buffer, want, MSG_DONTWAIT);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        unsigned char key = 0;
        if (ReadTelnetByte(reader_, buffer[i], key)) rx_.push_back(key);
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    dropped_ = true;  // 0: the caller's side closed; or a reset, a time-out, a dead descriptor
    return false;
  }
  return true;
}

void LinuxTelnetLine::Transmit() {
  while (owedIac_ || !tx_.empty()) {
    unsigned char bytes[256];
    std::size_t count = std::min(sizeof bytes, tx_.size());
    std::copy_n(tx_.begin(), count, bytes);
    unsigned char wire[2 * sizeof bytes + 1];
    std::size_t framed = FrameTelnetOutput(bytes, count, owedIac_, wire);
    ssize_t put = ::send(socket_, wire, framed, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
      TelnetOutputTaken taken =
          TakeTelnetOutput(bytes, count, owedIac_, static_cast<std::size_t>(put));
      tx_.erase(tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(taken.bytesGone));
      owedIac_ = taken.iacOwed;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the socket is full
    dropped_ = true;  // EPIPE, a reset: the connection is gone
    return;
  }
}

void LinuxTelnetLine::WatchForHangUp() {
  pollfd connection{socket_, 0, 0};
  if (::poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLERR | POLLNVAL)))
    dropped_ = true;
}

int LinuxTelnetLine::Waiting() const {
  return TransmitWaiting(static_cast<int>(tx_.size()), owedIac_ ? 1 : 0,
                         static_cast<int>(txCapacity_));
}

int LinuxTelnetLine::SetLine(int port, const SerialLineParams&) {
  // A socket has no speed, parity or flow control to set.
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  return kSerialOk;
}

int LinuxTelnetLine::PurgeIn(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // What the socket holds is read through the framing and thrown away, so that a negotiation
  // the purge cuts in two is still taken as one, never as keys.
  while (!dropped_ && Receive()) rx_.clear();
  rx_.clear();
  PumpLine();
  return kSerialOk;
}

int LinuxTelnetLine::PurgeOut(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // An IAC still owed stays owed: without it the caller would read the next byte as a command.
  tx_.clear();
  return kSerialOk;
}

int LinuxTelnetLine::OutQueued(int port, int& count) {
  count = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  count = Waiting();
  return kSerialOk;
}

int LinuxTelnetLine::Send(int port, int length, const char* text, int& sent) {
  sent = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  int room =
      TransmitRoom(static_cast<int>(tx_.size()), owedIac_ ? 1 : 0, static_cast<int>(txCapacity_));
  int take = std::max(0, std::min(length, room));
  tx_.insert(tx_.end(), text, text + take);
  PumpLine();
  sent = take;
  return take < length ? kSerialQueueFull : kSerialOk;
}

int LinuxTelnetLine::ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  errors = errors_;
  errors_ = 0;
  if (rx_.empty()) return kSerialNoChar;
  ch = rx_.front();
  rx_.pop_front();
  waiting = static_cast<int>(rx_.size());
  return kSerialOk;
}

int LinuxTelnetLine::InQueued(int port, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  count = static_cast<int>(rx_.size());
  errors = errors_;
  return kSerialOk;
}

int LinuxTelnetLine::UartStatus(int port) {
  if (!Serves(port)) return 0;
  PumpLine();
  int line = Waiting() > 0 ? 0 : kLineHoldingEmpty | kLineTransmitterEmpty;
  int modem = ModemStatusWithoutModemLines(!dropped_);
  return line * 256 + modem;
}

int LinuxTelnetLine::SetOption(int port, int, int) {
  // The lines kept up at close are the connection itself, which the host keeps in any case.
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  return kSerialOk;
}

int LinuxTelnetLine::Close(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // What still waits is dropped, as the serial library did; but an IAC owed is sent if the
  // socket takes it, so the host's next byte is not read as a command. The socket stays open.
  if (owedIac_ && !dropped_) ::send(socket_, &kTelnetIac, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  socket_ = -1;
  port_ = 0;
  rx_.clear();
  tx_.clear();
  owedIac_ = false;
  return kSerialOk;
}

void LinuxTelnetLine::Pump() {
  if (socket_ >= 0) PumpLine();
}

// A sleep wakes for the caller's bytes while the receive queue has room, and for room in the
// socket while output waits (what waits after a pump is what the socket refused). There is no
// line speed to reckon with, and a full queue or a dropped connection is not watched, so neither
// can wake a sleep again and again.
WaitWatch LinuxTelnetLine::LineWatch(int port, int) {
  WaitWatch watch;
  if (!Serves(port) || dropped_ || rx_.size() >= rxCapacity_) return watch;
  watch.descriptor = socket_;
  watch.input = true;
  watch.output = owedIac_ || !tx_.empty();
  return watch;
}

}  // namespace kx::platform
