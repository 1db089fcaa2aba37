// The modelled link: a TUN device and a thread that delays its packets.
#include "modelled_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace kx::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kDevice = "kxlink0";
// The two local addresses, on the device; a packet from one to the far network (10.2.x.x) comes
// back to the other from there.
constexpr const char* kCallerAddress = "10.1.0.1";
constexpr const char* kHostAddress = "10.1.0.2";
constexpr const char* kHostSeenFar = "10.2.0.2";

// Swaps the first halves (the network part) of the source and destination addresses of an IPv4
// packet: 10.1.0.1 -> 10.2.0.2 becomes 10.2.0.1 -> 10.1.0.2. The sums of the 16-bit words stay
// the same, so the IP and TCP checksums stay right.
bool TurnAround(std::vector<unsigned char>& packet) {
  if (packet.size() < 20 || (packet[0] >> 4) != 4) return false;
  std::swap(packet[12], packet[16]);
  std::swap(packet[13], packet[17]);
  return true;
}

bool Run(const char* command) {
  return std::system(command) == 0;
}

}  // namespace

ModelledLink::ModelledLink(int roundTripMs) : oneWayMs_(roundTripMs / 2) {
  oldNamespace_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (oldNamespace_ < 0 || ::unshare(CLONE_NEWNET) != 0) return;
  int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tun < 0) return;
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, kDevice, IFNAMSIZ - 1);
  if (::ioctl(tun, TUNSETIFF, &request) != 0) {
    ::close(tun);
    return;
  }
  // The commands run in a child of this thread, which is in the new namespace.
  if (!Run("ip link set lo up && ip addr add 10.1.0.1/16 dev kxlink0 && "
           "ip addr add 10.1.0.2/16 dev kxlink0 && ip link set kxlink0 up && "
           "ip route add 10.2.0.0/16 dev kxlink0")) {
    ::close(tun);
    return;
  }
  tun_ = tun;
  relay_ = std::thread([this] { Relay(); });
}

ModelledLink::~ModelledLink() {
  stop_ = true;
  if (relay_.joinable()) relay_.join();
  if (tun_ >= 0) ::close(tun_);
  if (oldNamespace_ >= 0) {
    ::setns(oldNamespace_, CLONE_NEWNET);
    ::close(oldNamespace_);
  }
}

void ModelledLink::Relay() {
  struct Held {
    SteadyClock::time_point due;
    std::vector<unsigned char> packet;
  };
  std::deque<Held> held;
  const auto delay = std::chrono::milliseconds(oneWayMs_);
  while (!stop_) {
    int timeoutMs = 20;
    if (!held.empty()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(held.front().due -
                                                                        SteadyClock::now());
      timeoutMs = static_cast<int>(std::max<long>(0, std::min<long>(20, left.count())));
    }
    pollfd in{tun_, POLLIN, 0};
    if (::poll(&in, 1, timeoutMs) > 0) {
      std::vector<unsigned char> packet(65536);
      ssize_t got = ::read(tun_, packet.data(), packet.size());
      if (got > 0) {
        packet.resize(static_cast<std::size_t>(got));
        if (TurnAround(packet)) held.push_back({SteadyClock::now() + delay, std::move(packet)});
      }
    }
    const auto now = SteadyClock::now();
    while (!held.empty() && held.front().due <= now) {
      ssize_t put = ::write(tun_, held.front().packet.data(), held.front().packet.size());
      (void)put;  // a packet the kernel refuses is lost, as on a real link
      held.pop_front();
    }
  }
}

bool ModelledLink::Connect(int& hostEnd, int& callerEnd) {
  hostEnd = callerEnd = -1;
  if (!Ready()) return false;
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in host{};
  host.sin_family = AF_INET;
  ::inet_pton(AF_INET, kHostAddress, &host.sin_addr);
  socklen_t size = sizeof host;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&host), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&host), &size) != 0) {
    if (listener >= 0) ::close(listener);
    return false;
  }
  int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, kCallerAddress, &from.sin_addr);
  sockaddr_in far = host;
  ::inet_pton(AF_INET, kHostSeenFar, &far.sin_addr);
  if (caller >= 0 && ::bind(caller, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(caller, reinterpret_cast<sockaddr*>(&far), sizeof far) == 0) {
    hostEnd = ::accept(listener, nullptr, nullptr);
  }
  ::close(listener);
  if (hostEnd < 0) {
    if (caller >= 0) ::close(caller);
    return false;
  }
  callerEnd = caller;
  return true;
}

}  // namespace kx::bench
