// How long a caller waits for the echo of a key: the door reads keys with INPT and sends each
// back with OUTPT, as a prompt echoes what is typed, while a second thread types 40 keys at
// random moments and times each from the key's write to the echo's arrival. Remote: the caller
// on a pseudo-terminal as COM1. Local: the console on pipes, standard input and output. Socket:
// the caller on a telnet socket (TCP on the loopback).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"

namespace kx {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kKeys = 40;
constexpr int kEchoWaitMs = 3000;

// The door's side: a key, its echo, until the key that ends the measurement ('.').
void EchoKeys() {
  for (;;) {
    unsigned char key = INPT();
    const char echo[2] = {static_cast<char>(key), '\0'};
    if (key == '.') return;
    OUTPT(echo);
  }
}

// Waits until `expected` can be read from `fd`; false after kEchoWaitMs.
bool ReadEcho(int fd, char expected) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(kEchoWaitMs);
  while (SteadyClock::now() < deadline) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 50) <= 0) continue;
    char got[64];
    ssize_t n = read(fd, got, sizeof got);
    for (ssize_t i = 0; i < n; ++i)
      if (got[i] == expected) return true;
  }
  return false;
}

// Types kKeys keys into `keySide` at random moments (5 to 100 ms after the last echo) and
// reads each echo from `echoSide`; the delays in milliseconds, or fewer when an echo failed.
std::vector<double> TypeAndTime(int keySide, int echoSide) {
  std::mt19937 random(1991);
  std::uniform_int_distribution<int> pause(5, 100);
  std::vector<double> delays;
  for (int i = 0; i < kKeys; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    const char key = static_cast<char>('a' + i % 26);
    auto sent = SteadyClock::now();
    if (write(keySide, &key, 1) != 1 || !ReadEcho(echoSide, key)) break;
    delays.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count());
  }
  if (write(keySide, ".", 1) != 1) delays.clear();
  return delays;
}

void Report(benchmark::State& state, std::vector<double> delays) {
  if (delays.size() != kKeys) {
    state.SkipWithError("an echo did not come back");
    return;
  }
  std::sort(delays.begin(), delays.end());
  state.counters["median_ms"] = (delays[kKeys / 2 - 1] + delays[kKeys / 2]) / 2;
  state.counters["max_ms"] = delays.back();
}

void BM_KeyToEchoRemote(benchmark::State& state) {
  ResetRunRecords();
  bench::CallerPseudoTerminal line;
  int quietKeyboard[2];
  if (!line.Ready() || pipe(quietKeyboard) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  {
    bench::StandardStream sysopKeyboard(STDIN_FILENO, quietKeyboard[0]);
    if (!bench::OpenRemoteCaller(19200)) {
      state.SkipWithError("COM1 cannot be opened");
    } else {
      for (auto _ : state) {
        std::vector<double> delays;
        std::thread caller([&] { delays = TypeAndTime(line.Master(), line.Master()); });
        EchoKeys();
        caller.join();
        Report(state, delays);
      }
      SerialClose(1);
    }
  }
  close(quietKeyboard[0]);
  close(quietKeyboard[1]);
  ResetRunRecords();
}

void BM_KeyToEchoLocal(benchmark::State& state) {
  ResetRunRecords();
  int keys[2];
  int screen[2];
  if (pipe(keys) != 0 || pipe(screen) != 0) {
    state.SkipWithError("no pipes");
    return;
  }
  std::fflush(stdout);
  {
    bench::StandardStream keyboard(STDIN_FILENO, keys[0]);
    bench::StandardStream display(STDOUT_FILENO, screen[1]);
    for (auto _ : state) {
      std::vector<double> delays;
      std::thread caller([&] { delays = TypeAndTime(keys[1], screen[0]); });
      EchoKeys();
      caller.join();
      Report(state, delays);
    }
  }
  for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
  ResetRunRecords();
}

void BM_KeyToEchoSocket(benchmark::State& state) {
  ResetRunRecords();
  bench::WithTelnetCaller(state, [&](int, int caller) {
    for (auto _ : state) {
      std::vector<double> delays;
      std::thread callerThread([&] { delays = TypeAndTime(caller, caller); });
      EchoKeys();
      callerThread.join();
      Report(state, delays);
    }
  });
  ResetRunRecords();
}

BENCHMARK(BM_KeyToEchoRemote)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyToEchoLocal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyToEchoSocket)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx
