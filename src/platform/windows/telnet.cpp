// The calls of a telnet line's socket on Windows: recv and send on the socket the network event
// made non-blocking, select for a hang-up and for room at close, the socket's options through
// getsockopt and setsockopt.
#include "platform/windows/telnet.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

#include "platform/windows/services.h"

namespace kx::platform {
namespace {

SOCKET SocketOf(std::uintptr_t handle) {
  return static_cast<SOCKET>(handle);
}

SOCKET SocketOfHandle(int handle) {
  return static_cast<SOCKET>(static_cast<std::uintptr_t>(static_cast<unsigned>(handle)));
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

bool Failed(int handle, int error, char* failure, std::size_t size) {
  std::snprintf(failure, size, "socket %d: WinSock error %d", handle, error);
  return false;
}

}  // namespace

WindowsTelnetSocket::~WindowsTelnetSocket() {
  if (event_) WSACloseEvent(static_cast<WSAEVENT>(event_));
}

bool WindowsTelnetSocket::IsSocket(int handle) {
  if (!StartWinSock()) return false;
  int type = 0;
  int size = sizeof type;
  return getsockopt(SocketOfHandle(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                    &size) == 0;
}

bool WindowsTelnetSocket::Take(int handle, char* failure, std::size_t size) {
  if (!StartWinSock()) return Failed(handle, WSASYSNOTREADY, failure, size);
  SOCKET s = SocketOfHandle(handle);
  int type = 0;
  int length = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) != 0)
    return Failed(handle, WSAGetLastError(), failure, size);
  if (type != SOCK_STREAM) return Failed(handle, WSAEPROTOTYPE, failure, size);
  if (!event_) event_ = WSACreateEvent();
  if (event_ == WSA_INVALID_EVENT) {
    event_ = nullptr;
    return Failed(handle, WSAGetLastError(), failure, size);
  }
  if (WSAEventSelect(s, static_cast<WSAEVENT>(event_), FD_READ | FD_WRITE | FD_CLOSE) != 0)
    return Failed(handle, WSAGetLastError(), failure, size);
  socket_ = static_cast<std::uintptr_t>(s);
  return true;
}

void WindowsTelnetSocket::Release() {
  WSAEventSelect(SocketOf(socket_), nullptr, 0);  // no event tied to it: it may block again
}

SocketIo WindowsTelnetSocket::Read(unsigned char* into, std::size_t most, std::size_t& got) {
  int n = recv(SocketOf(socket_), reinterpret_cast<char*>(into), static_cast<int>(most), 0);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return SocketIo::kMoved;
  }
  if (n < 0 && WouldBlock(WSAGetLastError())) return SocketIo::kNothing;
  return SocketIo::kGone;  // 0: the caller's side closed; or a reset, an abort, a dead socket
}

SocketIo WindowsTelnetSocket::Send(const unsigned char* bytes, std::size_t count,
                                   std::size_t& put) {
  int n = send(SocketOf(socket_), reinterpret_cast<const char*>(bytes), static_cast<int>(count), 0);
  if (n > 0) {
    put = static_cast<std::size_t>(n);
    return SocketIo::kMoved;
  }
  if (n < 0 && WouldBlock(WSAGetLastError())) return SocketIo::kNothing;
  return SocketIo::kGone;
}

// A socket whose connection ended reads as readable with nothing to read, or shows an error.
bool WindowsTelnetSocket::HungUp() {
  SOCKET s = SocketOf(socket_);
  fd_set in;
  fd_set broken;
  FD_ZERO(&in);
  FD_ZERO(&broken);
  FD_SET(s, &in);
  FD_SET(s, &broken);
  timeval now{0, 0};
  if (select(0, &in, nullptr, &broken, &now) == SOCKET_ERROR) return true;
  if (FD_ISSET(s, &broken)) return true;
  if (!FD_ISSET(s, &in)) return false;
  char byte = 0;
  int n = recv(s, &byte, 1, MSG_PEEK);
  return n == 0 || (n < 0 && !WouldBlock(WSAGetLastError()));
}

bool WindowsTelnetSocket::WaitForRoom(int milliseconds) {
  SOCKET s = SocketOf(socket_);
  fd_set out;
  FD_ZERO(&out);
  FD_SET(s, &out);
  timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, nullptr, &out, nullptr, &wait) > 0;
}

bool WindowsTelnetSocket::RunEnding() {
  return ConsoleClosed() || EndAsked();
}

std::int64_t WindowsTelnetSocket::Nanoseconds() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart / frequency * 1000000000 +
         count.QuadPart % frequency * 1000000000 / frequency;
}

// The event is cleared before the look for bytes already there: what arrives after the look sets
// it again, so a sleep wakes for it and never for news already taken.
WaitWatch WindowsTelnetSocket::Watch(bool input, bool output) {
  WaitWatch watch;
  WSAResetEvent(static_cast<WSAEVENT>(event_));
  u_long readable = 0;
  if (input && ioctlsocket(SocketOf(socket_), FIONREAD, &readable) == 0 && readable > 0) {
    watch.ready = true;
    return watch;
  }
  watch.descriptor = NumberOfHandle(static_cast<HANDLE>(event_));
  watch.input = input;
  watch.output = output;
  return watch;
}

// WinSock does not tell the connection's segment before Windows 10, nor under wine: a full
// gather leaves whole, which the system cuts into segments itself.
std::size_t WindowsTelnetSocket::Segment() {
  return 0;
}

int WindowsTelnetSocket::NoDelay() {
  // WinSock may write a one-byte BOOL or a four-byte one: the value starts at zero either way.
  int found = 0;
  int size = sizeof found;
  if (getsockopt(SocketOf(socket_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&found),
                 &size) != 0)
    return -1;
  return found != 0 ? 1 : 0;
}

bool WindowsTelnetSocket::SetNoDelay(int on) {
  BOOL value = on != 0;
  return setsockopt(SocketOf(socket_), IPPROTO_TCP, TCP_NODELAY,
                    reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

void WindowsTelnetSocket::SetBlocking(bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  ioctlsocket(SocketOf(socket_), FIONBIO, &nonBlocking);
}

}  // namespace kx::platform
