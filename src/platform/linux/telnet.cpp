// The calls of a telnet line's socket on Linux: recv and send that never block, poll for a
// hang-up and for room at close, the socket's options through getsockopt and setsockopt.
#include "platform/linux/telnet.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/signals.h"

namespace kx::platform {

bool LinuxTelnetSocket::IsSocket(int handle) {
  struct stat entry;
  if (::fstat(handle, &entry) != 0 || !S_ISSOCK(entry.st_mode)) return false;
  int type = 0;
  socklen_t size = sizeof type;
  return ::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &size) == 0;
}

bool LinuxTelnetSocket::Take(int handle, char* failure, std::size_t size) {
  int type = 0;
  socklen_t length = sizeof type;
  int error = 0;
  if (::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
    error = errno;
  else if (type != SOCK_STREAM)
    error = EPROTOTYPE;
  if (error != 0) {
    std::snprintf(failure, size, "descriptor %d: %s", handle, std::strerror(error));
    return false;
  }
  socket_ = handle;
  return true;
}

SocketIo LinuxTelnetSocket::Read(unsigned char* into, std::size_t most, std::size_t& got) {
  for (;;) {
    ssize_t n = ::recv(socket_, into, most, MSG_DONTWAIT);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return SocketIo::kMoved;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SocketIo::kNothing;
    return SocketIo::kGone;  // 0: the caller's side closed; or a reset, a time-out, a dead socket
  }
}

SocketIo LinuxTelnetSocket::Send(const unsigned char* bytes, std::size_t count, std::size_t& put) {
  for (;;) {
    ssize_t n = ::send(socket_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      put = static_cast<std::size_t>(n);
      return SocketIo::kMoved;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SocketIo::kNothing;
    return SocketIo::kGone;  // EPIPE, a reset: the connection is gone
  }
}

bool LinuxTelnetSocket::HungUp() {
  pollfd connection{socket_, 0, 0};
  return ::poll(&connection, 1, 0) > 0 &&
         (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool LinuxTelnetSocket::WaitForRoom(int milliseconds) {
  pollfd room{socket_, POLLOUT, 0};
  int ready = PollUnlessSignalled(&room, 1, milliseconds);
  return ready > 0 || (ready < 0 && errno == EINTR);  // a signal: the caller looks at the run
}

bool LinuxTelnetSocket::RunEnding() {
  return HangupSignalled() || EndSignalled();
}

std::int64_t LinuxTelnetSocket::Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

WaitWatch LinuxTelnetSocket::Watch(bool input, bool output) {
  WaitWatch watch;
  watch.descriptor = socket_;
  watch.input = input;
  watch.output = output;
  return watch;
}

std::size_t LinuxTelnetSocket::Segment() {
  int segment = 0;
  socklen_t size = sizeof segment;
  if (::getsockopt(socket_, IPPROTO_TCP, TCP_MAXSEG, &segment, &size) != 0 || segment <= 0)
    return 0;
  return static_cast<std::size_t>(segment);
}

int LinuxTelnetSocket::NoDelay() {
  int found = 0;
  socklen_t size = sizeof found;
  if (::getsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &found, &size) != 0) return -1;
  return found != 0 ? 1 : 0;
}

bool LinuxTelnetSocket::SetNoDelay(int on) {
  return ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

// The line never changes the descriptor's flags (its reads and sends say MSG_DONTWAIT), so the
// mode given back is the one found, and nothing is written unless something else changed it.
bool LinuxTelnetSocket::Blocking() {
  int flags = ::fcntl(socket_, F_GETFL);
  return flags < 0 || (flags & O_NONBLOCK) == 0;
}

void LinuxTelnetSocket::SetBlocking(bool blocking) {
  int flags = ::fcntl(socket_, F_GETFL);
  if (flags < 0) return;
  int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (wanted != flags) ::fcntl(socket_, F_SETFL, wanted);
}

}  // namespace kx::platform
