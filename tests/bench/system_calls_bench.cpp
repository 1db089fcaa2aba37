// The map drawn once on the real Linux platform between two marks in the system call trace, so
// count_system_calls.sh can count the system calls one map costs: remote, to a caller on a
// pseudo-terminal as COM1 whose side a second thread reads; local, to standard output on a pipe
// that a second thread reads; socket, to a caller on a telnet socket, from his key to the next,
// with standard output on a pipe and on a pseudo-terminal (the sysop's status screen showing).
// Run alone the cases report only their time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "bench_support.h"
#include "platform/linux/services.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "ui/map.h"

namespace kx {
namespace {

// Reads and drops whatever `fd` gives until told to stop.
class Reader {
 public:
  explicit Reader(int fd)
      : thread_([this, fd] {
          char buffer[4096];
          while (!stop_) {
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 20) > 0 && read(fd, buffer, sizeof buffer) <= 0) return;
          }
        }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The map, and the write of what the console gathered for it, which leaves when the door next
// waits.
void DrawMarkedMap() {
  bench::MarkTrace("kx-map-begin");
  ShowMap();
  platform::Sys().console->Flush();
  bench::MarkTrace("kx-map-end");
}

void BM_MapSystemCallsRemote(benchmark::State& state) {
  ResetRunRecords();
  bench::FillBoard();
  bench::CallerPseudoTerminal line;
  int quietKeyboard[2];
  int sysopScreen = open("/dev/null", O_WRONLY);
  if (!line.Ready() || sysopScreen < 0 || pipe(quietKeyboard) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::fflush(stdout);
  {
    // The sysop's status screen goes nowhere, his keyboard stays silent.
    bench::StandardStream sysopKeyboard(STDIN_FILENO, quietKeyboard[0]);
    bench::StandardStream statusScreen(STDOUT_FILENO, sysopScreen);
    Reader caller(line.Master());
    if (!bench::OpenRemoteCaller(19200)) {
      state.SkipWithError("COM1 cannot be opened");
    } else {
      for (auto _ : state) {
        DrawMarkedMap();
        OUTclr();
      }
      SerialClose(1);
    }
  }
  close(quietKeyboard[0]);
  close(quietKeyboard[1]);
  close(sysopScreen);
  ResetRunRecords();
}

void BM_MapSystemCallsLocal(benchmark::State& state) {
  ResetRunRecords();
  bench::FillBoard();
  callerInfo.ansi = true;
  int screen[2];
  if (pipe(screen) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  std::fflush(stdout);
  {
    bench::StandardStream display(STDOUT_FILENO, screen[1]);
    Reader viewer(screen[0]);
    for (auto _ : state) DrawMarkedMap();
  }
  close(screen[0]);
  close(screen[1]);
  ResetRunRecords();
}

// The map for a caller on a telnet socket (TCP on the loopback), counted from his key, there to
// be read, to the door's taking of the next one, which the caller sends once the whole map has
// come: the key's read, the map, its push when the door waits, and the wait that the next key
// wakes.
void MeasureSocketMap(benchmark::State& state) {
  ResetRunRecords();
  bench::FillBoard();
  bench::WithTelnetCaller(state, [&](int host, int caller) {
    // One map unmeasured, to learn its size.
    std::size_t mapBytes = 0;
    std::thread learn([&] {
      if (::send(caller, "m", 1, 0) == 1) mapBytes = bench::ReadUntilQuiet(caller, 300);
    });
    INPT();
    ShowMap();
    WaitTicks(1);
    learn.join();
    for (auto _ : state) {
      std::thread callerThread([&] {
        if (::send(caller, "m", 1, 0) != 1) return;
        bench::ReadBytes(caller, mapBytes, 5000);
        ::send(caller, ".", 1, 0);
      });
      // The count begins once the key is there, as when it wakes the door's wait.
      pollfd key{host, POLLIN, 0};
      ::poll(&key, 1, 5000);
      bench::MarkTrace("kx-map-begin");
      INPT();
      ShowMap();
      INPT();
      bench::MarkTrace("kx-map-end");
      callerThread.join();
    }
    state.counters["map_bytes"] = static_cast<double>(mapBytes);
  });
  ResetRunRecords();
}

void BM_MapSystemCallsSocket(benchmark::State& state) {
  MeasureSocketMap(state);
}

// The same on a host started from a terminal: standard output is a pseudo-terminal, so the
// sysop's status screen shows and his keyboard (quiet) is watched for his ESC. A console of its
// own asks afresh whether standard output is a terminal.
void BM_MapSystemCallsSocketWithStatusScreen(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::fflush(stdout);
  {
    bench::StandardStream statusScreen(STDOUT_FILENO, slave);
    Reader sysop(master);
    platform::Console* saved = platform::Sys().console;
    {
      platform::LinuxConsole console(false);
      platform::Sys().console = &console;
      MeasureSocketMap(state);
      platform::Sys().console = saved;
    }
  }
  close(slave);
  close(master);
}

BENCHMARK(BM_MapSystemCallsRemote)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapSystemCallsLocal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapSystemCallsSocket)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapSystemCallsSocketWithStatusScreen)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kx
