// How long a caller 100 ms away waits from his key to the whole map: over a modelled link with a
// round trip of 100 ms (modelled_link.h), the caller sends a key at random moments and times
// each map until its last byte has come. Socket: the door serves the host's telnet socket, with
// the host's Nagle setting left as it was (nodelay 0) or turned off by the host (nodelay 1).
// Stdio: the door's console on pipes, which a relay thread of the host's copies to and from its
// socket, as a host's pseudo-terminal relay does. Needs root for the network namespace and the
// TUN device; skipped without them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "modelled_link.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/input.h"
#include "ui/map.h"

namespace kx {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kRoundTripMs = 100;
constexpr int kMaps = 12;
constexpr int kMapWaitMs = 5000;

// The door's side: a map for every key, until the key that ends the measurement ('.').
void MapPerKey() {
  for (;;) {
    if (INPT() == '.') return;
    ShowMap();
  }
}

// The caller's side: one map to learn its size, then kMaps maps timed from the key to the last
// byte; the times in milliseconds, fewer when a map did not come whole.
std::vector<double> AskForMaps(int caller) {
  std::vector<double> times;
  if (::send(caller, "m", 1, 0) != 1) return times;
  const std::size_t mapBytes = bench::ReadUntilQuiet(caller, 4 * kRoundTripMs);
  std::mt19937 random(1991);
  std::uniform_int_distribution<int> pause(50, 300);
  for (int i = 0; i < kMaps && mapBytes > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    auto sent = SteadyClock::now();
    if (::send(caller, "m", 1, 0) != 1) break;
    if (bench::ReadBytes(caller, mapBytes, kMapWaitMs) != mapBytes) break;
    times.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count());
  }
  ::send(caller, ".", 1, 0);
  return times;
}

void Report(benchmark::State& state, std::vector<double> times) {
  if (times.size() != kMaps) {
    state.SkipWithError("a map did not come whole");
    return;
  }
  std::sort(times.begin(), times.end());
  const double median = (times[kMaps / 2 - 1] + times[kMaps / 2]) / 2;
  state.counters["median_ms"] = median;
  state.counters["max_ms"] = times.back();
  state.counters["round_trips"] = median / kRoundTripMs;
}

void BM_KeyToMapOverALinkSocket(benchmark::State& state) {
  ResetRunRecords();
  bench::FillBoard();
  bench::ModelledLink link(kRoundTripMs);
  int host = -1;
  int caller = -1;
  int quietKeyboard[2];
  if (!link.Connect(host, caller) || pipe(quietKeyboard) != 0) {
    state.SkipWithError("no modelled link (needs root: a network namespace and a TUN device)");
    return;
  }
  const int noDelay = static_cast<int>(state.range(0));
  ::setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  {
    bench::StandardStream sysopKeyboard(STDIN_FILENO, quietKeyboard[0]);
    bench::TelnetCaller line(host);
    if (!line.Ready()) {
      state.SkipWithError("the socket cannot be served");
    } else {
      for (auto _ : state) {
        std::vector<double> times;
        std::thread callerThread([&] { times = AskForMaps(caller); });
        MapPerKey();
        callerThread.join();
        Report(state, times);
      }
    }
  }
  for (int fd : {host, caller, quietKeyboard[0], quietKeyboard[1]}) close(fd);
  ResetRunRecords();
}

// The host's relay between the door's pipes and the caller's socket, until told to stop.
class HostRelay {
 public:
  HostRelay(int socket, int toDoor, int fromDoor)
      : thread_([this, socket, toDoor, fromDoor] { Run(socket, toDoor, fromDoor); }) {}
  ~HostRelay() {
    stop_ = true;
    thread_.join();
  }
  HostRelay(const HostRelay&) = delete;
  HostRelay& operator=(const HostRelay&) = delete;

 private:
  void Run(int socket, int toDoor, int fromDoor) {
    char buffer[4096];
    while (!stop_) {
      pollfd fds[2] = {{socket, POLLIN, 0}, {fromDoor, POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0 || ::write(toDoor, buffer, static_cast<std::size_t>(n)) != n) return;
      }
      if (fds[1].revents & POLLIN) {
        ssize_t n = ::read(fromDoor, buffer, sizeof buffer);
        if (n <= 0 || ::send(socket, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
          return;
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_KeyToMapOverALinkStdio(benchmark::State& state) {
  ResetRunRecords();
  bench::FillBoard();
  callerInfo.ansi = true;
  bench::ModelledLink link(kRoundTripMs);
  int host = -1;
  int caller = -1;
  int keys[2];
  int screen[2];
  if (!link.Connect(host, caller) || pipe(keys) != 0 || pipe(screen) != 0) {
    state.SkipWithError("no modelled link (needs root: a network namespace and a TUN device)");
    return;
  }
  std::fflush(stdout);
  {
    bench::StandardStream keyboard(STDIN_FILENO, keys[0]);
    bench::StandardStream display(STDOUT_FILENO, screen[1]);
    HostRelay relay(host, keys[1], screen[0]);
    for (auto _ : state) {
      std::vector<double> times;
      std::thread callerThread([&] { times = AskForMaps(caller); });
      MapPerKey();
      platform::Sys().console->Flush();
      callerThread.join();
      Report(state, times);
    }
  }
  for (int fd : {host, caller, keys[0], keys[1], screen[0], screen[1]}) close(fd);
  ResetRunRecords();
}

BENCHMARK(BM_KeyToMapOverALinkSocket)
    ->ArgName("nodelay")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_KeyToMapOverALinkStdio)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx
