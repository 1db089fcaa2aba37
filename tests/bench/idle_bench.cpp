// What a caller who is thinking costs the machine: the processor time of INPT waiting 10
// seconds for a key on the real Linux platform, with the keyboard local (a pipe or a
// pseudo-terminal as standard input), with the caller on a pseudo-terminal as COM1 and on a
// telnet socket. The counters give the share of one core and how long the key took to come back
// out of INPT; the wait lies between two marks, for count_system_calls.sh to count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/input.h"
#include "terminal/serial.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kThinkingTime = std::chrono::seconds(10);

// Standard input replaced by `fd` for the length of a measurement.
class StandardInput {
 public:
  explicit StandardInput(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StandardInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  int saved_;
};

// The processor time the calling thread has used, user and system, in seconds.
double ThreadProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits in INPT until a key written to `keySide` after the thinking time arrives, and reports
// the door's processor share of the wait and the delay from the key to INPT's return. With
// `flood`, the caller's client sends telnet commands (IAC NOP) without pause until the key.
void MeasureThinkingCaller(benchmark::State& state, int keySide, const char* key,
                           bool flood = false) {
  for (auto _ : state) {
    Clock::time_point keySent;
    std::atomic<bool> keyDue{false};
    std::atomic<long> flooded{0};
    std::thread caller([&] {
      std::this_thread::sleep_for(kThinkingTime);
      keyDue = true;
      keySent = Clock::now();
      if (write(keySide, key, std::char_traits<char>::length(key)) < 0) std::abort();
    });
    std::thread nops([&] {
      std::string chunk;
      for (int i = 0; flood && i < 2048; ++i) chunk += "\xFF\xF1";
      while (flood && !keyDue) {
        pollfd out{keySide, POLLOUT, 0};
        if (poll(&out, 1, 10) <= 0) continue;
        ssize_t put = send(keySide, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) flooded += put;
      }
    });
    double cpuBefore = ThreadProcessorSeconds();
    Clock::time_point start = Clock::now();
    bench::MarkTrace("kx-idle-begin");
    unsigned char got = INPT();
    bench::MarkTrace("kx-idle-end");
    Clock::time_point returned = Clock::now();
    double cpu = ThreadProcessorSeconds() - cpuBefore;
    caller.join();
    nops.join();
    double wall = std::chrono::duration<double>(returned - start).count();
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = 1000.0 * cpu;
    state.counters["key_to_return_ms"] =
        std::chrono::duration<double, std::milli>(returned - keySent).count();
    if (flood) state.counters["flood_MB"] = static_cast<double>(flooded) / 1e6;
    if (got != static_cast<unsigned char>(key[0])) state.SkipWithError("a different key came back");
  }
}

void BM_LocalKeyboardOnAPipe(benchmark::State& state) {
  ResetRunRecords();
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  {
    StandardInput input(fds[0]);
    MeasureThinkingCaller(state, fds[1], "k");
  }
  close(fds[0]);
  close(fds[1]);
}

void BM_LocalKeyboardOnAPseudoTerminal(benchmark::State& state) {
  ResetRunRecords();
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  {
    StandardInput input(slave);
    // The carriage return ends the line should the terminal still be in line mode.
    MeasureThinkingCaller(state, master, "k\r");
  }
  close(slave);
  close(master);
}

void BM_RemoteCallerOnAPseudoTerminal(benchmark::State& state) {
  ResetRunRecords();
  int master = -1;
  int slave = -1;
  char slaveName[256];
  if (openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  char pattern[] = "/tmp/kultivax-bench-XXXXXX";
  std::string directory = mkdtemp(pattern) ? pattern : "";
  std::filesystem::path oldDirectory = std::filesystem::current_path();
  std::error_code ignored;
  std::filesystem::create_symlink(slaveName, directory + "/COM1", ignored);
  std::filesystem::current_path(directory, ignored);

  // The sysop's keyboard stays silent and open while the caller thinks.
  int quietKeyboard[2];
  if (pipe(quietKeyboard) != 0) std::abort();
  {
    StandardInput input(quietKeyboard[0]);
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    int status = SerialOpen(1, 128, 256, 0, 0);
    if (status != platform::kSerialOk && status != platform::kSerialAlreadyOpen) {
      state.SkipWithError("COM1 cannot be opened on this platform yet");
    } else {
      SerialPurgeIn(1);
      MeasureThinkingCaller(state, master, "k");
      SerialClose(1);
    }
  }
  close(quietKeyboard[0]);
  close(quietKeyboard[1]);
  close(slave);
  close(master);
  std::filesystem::current_path(oldDirectory, ignored);
  std::filesystem::remove_all(directory, ignored);
  ResetRunRecords();
}

// The caller on a telnet socket, thinking (flood 0) or with his client flooding the line with
// commands that make no key (flood 1).
void BM_RemoteCallerOnASocket(benchmark::State& state) {
  ResetRunRecords();
  int host = -1;
  int caller = -1;
  int quietKeyboard[2];
  if (!bench::LoopbackConnection(host, caller) || pipe(quietKeyboard) != 0) {
    state.SkipWithError("no loopback connection");
    return;
  }
  {
    StandardInput input(quietKeyboard[0]);
    bench::TelnetCaller line(host);
    if (!line.Ready()) {
      state.SkipWithError("the socket cannot be served");
    } else {
      MeasureThinkingCaller(state, caller, "k", state.range(0) != 0);
    }
  }
  for (int fd : {host, caller, quietKeyboard[0], quietKeyboard[1]}) close(fd);
  ResetRunRecords();
}

// The caller's client floods the line with IAC NOP at `range(0)` MB a second, as fast as the
// door takes it up to that pace, and now and then he types a key, which goes into the stream
// behind the flood sent before it. The door reads the keys with INPT. The counters give the
// delay from a key's typing to INPT's return (median and longest), the door's share of one core
// and the flood's real pace.
constexpr int kKeysInTheFlood = 10;
constexpr auto kBetweenKeys = std::chrono::milliseconds(1000);

// The caller's side: the paced flood and the keys, until `over`; the moment each key was typed.
void FloodAndType(int socket, double bytesPerSecond, std::vector<Clock::time_point>& typed,
                  std::atomic<bool>& over, std::atomic<long>& flooded) {
  std::string nops;
  for (int i = 0; i < 4096; ++i) nops += "\xFF\xF1";
  std::string pending;
  const Clock::time_point start = Clock::now();
  Clock::time_point nextKey = start + kBetweenKeys;
  double paced = 0;
  while (!over) {
    const Clock::time_point now = Clock::now();
    const double owed = bytesPerSecond * std::chrono::duration<double>(now - start).count() - paced;
    if (owed >= 2 && pending.size() < 65536) {
      std::size_t take = std::min(nops.size(), static_cast<std::size_t>(owed) / 2 * 2);
      pending.append(nops, 0, take);
      paced += static_cast<double>(take);
    }
    if (typed.size() < kKeysInTheFlood && now >= nextKey) {
      pending.push_back(static_cast<char>('a' + typed.size()));
      typed.push_back(now);
      nextKey += kBetweenKeys;
    }
    if (pending.empty()) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      continue;
    }
    pollfd out{socket, POLLOUT, 0};
    if (poll(&out, 1, 1) <= 0) continue;
    ssize_t put = send(socket, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put <= 0) continue;
    pending.erase(0, static_cast<std::size_t>(put));
    flooded += put;
  }
}

void BM_KeyBehindAFlood(benchmark::State& state) {
  ResetRunRecords();
  const double bytesPerSecond = static_cast<double>(state.range(0)) * 1e6;
  bench::WithTelnetCaller(state, [&](int, int caller) {
    for (auto _ : state) {
      std::vector<Clock::time_point> typed;
      typed.reserve(kKeysInTheFlood);
      std::atomic<bool> over{false};
      std::atomic<long> flooded{0};
      std::thread client([&] { FloodAndType(caller, bytesPerSecond, typed, over, flooded); });
      std::vector<Clock::time_point> read;
      std::string keys;
      double cpuBefore = ThreadProcessorSeconds();
      Clock::time_point start = Clock::now();
      for (int i = 0; i < kKeysInTheFlood; ++i) {
        keys.push_back(static_cast<char>(INPT()));
        read.push_back(Clock::now());
      }
      double cpu = ThreadProcessorSeconds() - cpuBefore;
      double wall = std::chrono::duration<double>(Clock::now() - start).count();
      over = true;
      client.join();
      std::vector<double> delays;
      for (int i = 0; i < kKeysInTheFlood; ++i)
        delays.push_back(std::chrono::duration<double, std::milli>(read[i] - typed[i]).count());
      std::sort(delays.begin(), delays.end());
      state.counters["key_median_ms"] =
          (delays[kKeysInTheFlood / 2 - 1] + delays[kKeysInTheFlood / 2]) / 2;
      state.counters["key_max_ms"] = delays.back();
      state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
      state.counters["flood_MB_per_s"] = static_cast<double>(flooded) / 1e6 / wall;
      std::string typedKeys;
      for (int i = 0; i < kKeysInTheFlood; ++i) typedKeys.push_back(static_cast<char>('a' + i));
      if (keys != typedKeys) state.SkipWithError("other keys came back");
    }
  });
  ResetRunRecords();
}

BENCHMARK(BM_LocalKeyboardOnAPipe)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LocalKeyboardOnAPseudoTerminal)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_RemoteCallerOnAPseudoTerminal)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RemoteCallerOnASocket)
    ->ArgName("flood")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_KeyBehindAFlood)
    ->ArgName("MB_per_s")
    ->Arg(6)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace kx
