// A network link with a round trip of its own length between two TCP endpoints of this process:
// a TUN device in a network namespace of the benchmark's own thread, whose packets a relay
// thread hands back to the kernel half a round trip later with the network halves of their two
// addresses swapped, so that a packet from one local address reaches the other as if from afar.
// The kernel's TCP on both ends sees the delay itself: its acknowledgements, and so the Nagle
// algorithm, wait for the round trip as they would on a far caller's link.
#pragma once

#include <atomic>
#include <thread>

namespace kx::bench {

class ModelledLink {
 public:
  // Needs the right to make a network namespace and a TUN device (root); Ready() says whether
  // the link could be made.
  explicit ModelledLink(int roundTripMs);
  ~ModelledLink();
  ModelledLink(const ModelledLink&) = delete;
  ModelledLink& operator=(const ModelledLink&) = delete;

  bool Ready() const { return tun_ >= 0; }
  // A connection over the link: the host's end (accepted by a listener) and the caller's (which
  // connected), both blocking; false when it cannot be made.
  bool Connect(int& hostEnd, int& callerEnd);

 private:
  void Relay();

  int oneWayMs_;
  int tun_ = -1;
  int oldNamespace_ = -1;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

}  // namespace kx::bench
