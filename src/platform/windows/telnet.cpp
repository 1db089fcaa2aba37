// The telnet line over its WinSock socket. While the door serves it the socket is tied to a
// network event (which makes it non-blocking), so a sleeping door wakes for the caller's bytes;
// every call, and Pump at every tick of a wait, moves bytes between the queues and the socket
// with sends and receives that never block. A broken connection is a dropped carrier, noticed
// where the game looks for one.
#include "platform/windows/telnet.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdio>

#include "platform/transmit_queue.h"
#include "platform/windows/services.h"

namespace kx::platform {
namespace {

SOCKET SocketOf(std::uintptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// WinSock is started once for the process, at the first line handed over, and never stopped: the
// host's own use of it goes on after the door.
bool StartWinSock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

bool WouldBlock(int error) {
  return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

}  // namespace

WindowsTelnetLine::~WindowsTelnetLine() {
  if (event_) WSACloseEvent(static_cast<WSAEVENT>(event_));
}

int WindowsTelnetLine::Failed(int descriptor, int error) {
  std::snprintf(failure_, sizeof failure_, "socket %d: WinSock error %d", descriptor, error);
  return kSerialNoSuchPort;
}

int WindowsTelnetLine::Open(int port, int, int) {
  std::snprintf(failure_, sizeof failure_,
                "port %d: a telnet line comes only from the BBS, never opened here", port);
  return kSerialNoSuchPort;
}

int WindowsTelnetLine::Adopt(int port, int descriptor, int rxSize, int txSize) {
  if (serving_) {
    if (port == port_) return kSerialAlreadyOpen;
    std::snprintf(failure_, sizeof failure_, "port %d: a telnet line is served already", port);
    return kSerialNoSuchPort;
  }
  if (port < 1) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (!StartWinSock()) return Failed(descriptor, WSASYSNOTREADY);
  SOCKET s = static_cast<SOCKET>(static_cast<std::uintptr_t>(static_cast<unsigned>(descriptor)));
  int type = 0;
  int size = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0)
    return Failed(descriptor, WSAGetLastError());
  if (type != SOCK_STREAM) return Failed(descriptor, WSAEPROTOTYPE);
  if (!event_) event_ = WSACreateEvent();
  if (event_ == WSA_INVALID_EVENT) {
    event_ = nullptr;
    return Failed(descriptor, WSAGetLastError());
  }
  if (WSAEventSelect(s, static_cast<WSAEVENT>(event_), FD_READ | FD_WRITE | FD_CLOSE) != 0)
    return Failed(descriptor, WSAGetLastError());
  socket_ = static_cast<std::uintptr_t>(s);
  serving_ = true;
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

bool WindowsTelnetLine::CanAdopt(int descriptor) {
  if (descriptor < 0 || !StartWinSock()) return false;
  SOCKET s = static_cast<SOCKET>(static_cast<std::uintptr_t>(static_cast<unsigned>(descriptor)));
  int type = 0;
  int size = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

void WindowsTelnetLine::PumpLine() {
  if (!dropped_) Receive();
  if (!dropped_) Transmit();
  if (dropped_) {
    // A lost connection reads as a break for as long as it stays lost; nothing can leave.
    errors_ |= kErrBreak;
    tx_.clear();
    owedIac_ = false;
  }
}

// One read at a time, of no more than the receive queue has room for (each byte from the socket
// gives at most one key), so a caller's client that floods the line with telnet commands, which
// give no keys, never holds a call back. True when the queue is full, with more perhaps waiting.
bool WindowsTelnetLine::Receive() {
  if (rx_.size() >= rxCapacity_) return true;
  unsigned char buffer[256];
  int want = static_cast<int>(std::min(sizeof buffer, rxCapacity_ - rx_.size()));
  int got = recv(SocketOf(socket_), reinterpret_cast<char*>(buffer), want, 0);
  if (got > 0) {
    for (int i = 0; i < got; ++i) {
      unsigned char key = 0;
      if (ReadTelnetByte(reader_, buffer[i], key)) rx_.push_back(key);
    }
    return rx_.size() >= rxCapacity_;
  }
  if (got < 0 && WouldBlock(WSAGetLastError())) return false;
  dropped_ = true;  // 0: the caller's side closed; or a reset, an abort, a dead socket
  return false;
}

void WindowsTelnetLine::Transmit() {
  while (owedIac_ || !tx_.empty()) {
    unsigned char bytes[256];
    std::size_t count = std::min(sizeof bytes, tx_.size());
    std::copy_n(tx_.begin(), count, bytes);
    unsigned char wire[2 * sizeof bytes + 1];
    std::size_t framed = FrameTelnetOutput(bytes, count, owedIac_, wire);
    int put =
        send(SocketOf(socket_), reinterpret_cast<const char*>(wire), static_cast<int>(framed), 0);
    if (put > 0) {
      TelnetOutputTaken taken =
          TakeTelnetOutput(bytes, count, owedIac_, static_cast<std::size_t>(put));
      tx_.erase(tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(taken.bytesGone));
      owedIac_ = taken.iacOwed;
      continue;
    }
    if (put < 0 && WouldBlock(WSAGetLastError())) return;  // the socket is full
    dropped_ = true;
    return;
  }
}

int WindowsTelnetLine::Waiting() const {
  return TransmitWaiting(static_cast<int>(tx_.size()), owedIac_ ? 1 : 0,
                         static_cast<int>(txCapacity_));
}

int WindowsTelnetLine::SetLine(int port, const SerialLineParams&) {
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  return kSerialOk;
}

int WindowsTelnetLine::PurgeIn(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  // Read through the framing and thrown away, so that a negotiation the purge cuts in two is
  // still taken as one, never as keys.
  // A few queues' worth at most: a caller who keeps typing cannot hold the purge.
  for (int round = 0; round < 16 && !dropped_ && Receive(); ++round) rx_.clear();
  rx_.clear();
  PumpLine();
  return kSerialOk;
}

int WindowsTelnetLine::PurgeOut(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  tx_.clear();  // an IAC still owed stays owed
  return kSerialOk;
}

int WindowsTelnetLine::OutQueued(int port, int& count) {
  count = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  count = Waiting();
  return kSerialOk;
}

int WindowsTelnetLine::Send(int port, int length, const char* text, int& sent) {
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

int WindowsTelnetLine::ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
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

int WindowsTelnetLine::InQueued(int port, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  count = static_cast<int>(rx_.size());
  errors = errors_;
  return kSerialOk;
}

int WindowsTelnetLine::UartStatus(int port) {
  if (!Serves(port)) return 0;
  PumpLine();
  int line = Waiting() > 0 ? 0 : kLineHoldingEmpty | kLineTransmitterEmpty;
  return line * 256 + ModemStatusWithoutModemLines(!dropped_);
}

int WindowsTelnetLine::SetOption(int port, int, int) {
  if (!Serves(port)) return kSerialNotOpen;
  PumpLine();
  return kSerialOk;
}

int WindowsTelnetLine::Close(int port) {
  if (!Serves(port)) return kSerialNotOpen;
  SOCKET s = SocketOf(socket_);
  if (owedIac_ && !dropped_) send(s, reinterpret_cast<const char*>(&kTelnetIac), 1, 0);
  // Given back as the host handed it over: no event tied to it, blocking again, open.
  WSAEventSelect(s, nullptr, 0);
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  serving_ = false;
  port_ = 0;
  rx_.clear();
  tx_.clear();
  owedIac_ = false;
  return kSerialOk;
}

void WindowsTelnetLine::Pump() {
  if (serving_) PumpLine();
}

// The event is cleared before the look for bytes already there: what arrives after the look sets
// it again, so a sleep wakes for it and never for news already taken. A full queue or a dropped
// connection is not watched, so neither can wake a sleep again and again.
WaitWatch WindowsTelnetLine::LineWatch(int port, int) {
  WaitWatch watch;
  if (!Serves(port) || dropped_ || rx_.size() >= rxCapacity_) return watch;
  WSAResetEvent(static_cast<WSAEVENT>(event_));
  u_long readable = 0;
  if (ioctlsocket(SocketOf(socket_), FIONREAD, &readable) == 0 && readable > 0) {
    watch.ready = true;
    return watch;
  }
  watch.descriptor = NumberOfHandle(static_cast<HANDLE>(event_));
  watch.input = true;
  watch.output = owedIac_ || !tx_.empty();
  return watch;
}

}  // namespace kx::platform
