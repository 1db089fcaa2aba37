// A screen's time on a serial line against its line time (its bytes at ten bits each): the map
// and the title sent to a remote caller over a modelled line, a transmit queue of 255 bytes that
// sends one byte every 10 / bps seconds while it holds any, on a simulated clock that moves only
// when the door sleeps. The time runs from the screen's first byte offered to the moment its
// last byte has left the line (for the title, the last byte of its key prompt). With utf8 set
// the caller's terminal is UTF-8: the screen goes through the UTF-8 layer, and its bytes, its
// line time and the most that waited (never above 255) are those of the UTF-8 on the line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>

#include "bench_support.h"
#include "platform/linux/files.h"
#include "platform/linux/services.h"
#include "platform/linux/standard_error.h"
#include "platform/monotonic_ticks.h"
#include "platform/platform.h"
#include "platform/utf8_line.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "ui/map.h"
#include "ui/title.h"

namespace kx {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::string_view kKeyPrompt = "key to continue";

// Time as the door sees it: the BIOS ticks of a clock that jumps only when the door sleeps.
class SimulatedClock : public platform::Clock {
 public:
  std::uint32_t BiosTicks() override {
    return static_cast<std::uint32_t>(platform::TickOfReading(Reading(now)) %
                                      platform::kTicksPerDay);
  }
  void SleepOneTick() override { now = NextTickStart(); }
  // As the Linux clock: the next tick, or sooner the moment the line names for its output.
  platform::Wake SleepUntilTickOr(const platform::SleepWatch& watch) override {
    std::int64_t tickStart = NextTickStart();
    if (watch.port > 0) {
      platform::WaitWatch line = platform::Sys().serial->LineWatch(watch.port, watch.mostWaiting);
      if (line.dueNanoseconds >= 0 && now + line.dueNanoseconds < tickStart) {
        now += line.dueNanoseconds;
        return platform::Wake::kLine;
      }
    }
    now = tickStart;
    return platform::Wake::kTick;
  }
  std::int64_t CalendarSeconds() override { return 1700000000 + now / kNanosecondsPerSecond; }
  platform::CivilDate Today() override { return {1991, 3, 7}; }
  platform::CivilTime TimeOfDayNow() override { return {14, 5, 0, 0}; }

  std::int64_t NextTickStart() const {
    platform::ClockReading start{};
    platform::TickStartReading(platform::TickOfReading(Reading(now)) + 1, INT64_MAX / 2, start);
    return start.seconds * kNanosecondsPerSecond + start.nanoseconds;
  }
  static platform::ClockReading Reading(std::int64_t ns) {
    return {ns / kNanosecondsPerSecond, ns % kNanosecondsPerSecond};
  }

  std::int64_t now = 1000 * kNanosecondsPerSecond;
};

SimulatedClock simulatedClock;

// One port whose transmit queue of 255 bytes sends a byte every 10 / bps seconds of the
// simulated clock. The caller types nothing until the door reads after its key prompt, then one
// key (a look for a key before it, as the title's walk makes, finds none).
class ModelledLine : public platform::SerialLibrary {
 public:
  int Open(int, int, int) override { return platform::kSerialOk; }
  int Adopt(int, int, int, int) override { return platform::kSerialNoSuchPort; }
  int SetLine(int, const platform::SerialLineParams&) override { return platform::kSerialOk; }
  int PurgeIn(int) override { return platform::kSerialOk; }
  int PurgeOut(int) override {
    leaveAt.clear();
    return platform::kSerialOk;
  }
  int OutQueued(int, int& count) override {
    Advance();
    count = static_cast<int>(leaveAt.size());
    return platform::kSerialOk;
  }
  int Send(int, int length, const char* text, int& sent) override {
    Advance();
    sends++;
    int room = kCapacity - static_cast<int>(leaveAt.size());
    sent = std::max(0, std::min(length, room));
    for (int i = 0; i < sent; ++i) {
      lastLeave = std::max(lastLeave, static_cast<double>(simulatedClock.now)) + byteNs;
      leaveAt.push_back(lastLeave);
    }
    bytes += sent;
    if (std::string_view(text, static_cast<std::size_t>(sent)).find(kKeyPrompt) !=
        std::string_view::npos)
      promptSent = true;
    mostWaiting = std::max(mostWaiting, static_cast<long>(leaveAt.size()));
    return sent < length ? platform::kSerialQueueFull : platform::kSerialOk;
  }
  int ReadChar(int, unsigned char& ch, int& waiting, std::uint16_t& errors) override {
    waiting = 0;
    errors = 0;
    if (firstReadAt < 0 && promptSent) {
      firstReadAt = simulatedClock.now;
      promptLeft = lastLeave;
      bytesBeforeRead = bytes;
      ch = 'x';
      return platform::kSerialOk;
    }
    ch = 0;
    return platform::kSerialNoChar;
  }
  int InQueued(int, int& count, std::uint16_t& errors) override {
    count = 0;
    errors = 0;
    return platform::kSerialOk;
  }
  int UartStatus(int) override { return 0x60B0; }
  int SetOption(int, int, int) override { return platform::kSerialOk; }
  int Close(int) override { return platform::kSerialOk; }
  void Pump() override { Advance(); }
  // The moment no more than `mostWaiting` bytes will wait: when the byte before them has left.
  platform::WaitWatch LineWatch(int, int mostWaiting) override {
    Advance();
    platform::WaitWatch watch;
    const int waiting = static_cast<int>(leaveAt.size());
    if (mostWaiting < 0) return watch;
    watch.dueNanoseconds = 0;
    if (waiting > mostWaiting) {
      double due = leaveAt[static_cast<std::size_t>(waiting - mostWaiting - 1)] -
                   static_cast<double>(simulatedClock.now);
      watch.dueNanoseconds = static_cast<std::int64_t>(due) + 1;
    }
    return watch;
  }

  void Start(int bps) {
    byteNs = 10.0 * kNanosecondsPerSecond / bps;
    leaveAt.clear();
    lastLeave = 0;
    bytes = 0;
    sends = 0;
    firstReadAt = -1;
    promptLeft = 0;
    bytesBeforeRead = 0;
    mostWaiting = 0;
    promptSent = false;
  }

  static constexpr int kCapacity = 255;
  double byteNs = 0;
  std::deque<double> leaveAt;  // when each byte waiting will have left
  double lastLeave = 0;
  long bytes = 0;
  long sends = 0;
  std::int64_t firstReadAt = -1;
  double promptLeft = 0;
  long bytesBeforeRead = 0;
  long mostWaiting = 0;  // the most bytes that waited in the queue at once
  bool promptSent = false;

 private:
  void Advance() {
    while (!leaveAt.empty() && leaveAt.front() <= static_cast<double>(simulatedClock.now))
      leaveAt.pop_front();
  }
};

using bench::QuietConsole;

ModelledLine modelledLine;
QuietConsole quietConsole;
platform::LinuxFileSystem files;
platform::LinuxProcess process;
platform::LcgRandom random;
platform::LinuxStandardError standardError;

enum Screen { kMap, kTitle };

void BM_ScreenOnAModelledLine(benchmark::State& state) {
  const auto screen = static_cast<Screen>(state.range(0));
  const int bps = static_cast<int>(state.range(1));
  const bool utf8 = state.range(2) != 0;
  platform::Platform saved = platform::Sys();
  platform::Utf8Line utf8Line;
  utf8Line.Wrap(&modelledLine, 256);
  platform::SerialLibrary* line =
      utf8 ? static_cast<platform::SerialLibrary*>(&utf8Line) : &modelledLine;
  platform::Sys() = platform::Platform{&simulatedClock, &quietConsole, line,    &modelledLine,
                                       &files,          &process,      &random, &standardError};
  for (auto _ : state) {
    ResetRunRecords();
    random.Seed(1991);
    bench::FillBoard();
    callerInfo.remote = true;
    callerInfo.ansi = true;
    callerInfo.portNumber = 1;
    callerInfo.baudRate = bps;
    modelledLine.Start(bps);
    const double start = static_cast<double>(simulatedClock.now);
    if (screen == kMap) {
      ShowMap();
    } else {
      TitleScreen();
    }
    const bool map = screen == kMap;
    const double end = map ? modelledLine.lastLeave : modelledLine.promptLeft;
    const long bytes = map ? modelledLine.bytes : modelledLine.bytesBeforeRead;
    const double seconds = (end - start) / kNanosecondsPerSecond;
    const double lineSeconds = bytes * modelledLine.byteNs / kNanosecondsPerSecond;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["sends"] = static_cast<double>(modelledLine.sends);
    state.counters["screen_s"] = seconds;
    state.counters["line_s"] = lineSeconds;
    state.counters["ratio"] = seconds / lineSeconds;
    state.counters["most_waiting"] = static_cast<double>(modelledLine.mostWaiting);
    simulatedClock.now += 10 * kNanosecondsPerSecond;  // the line is idle before the next one
  }
  platform::Sys() = saved;
  ResetRunRecords();
}

BENCHMARK(BM_ScreenOnAModelledLine)
    ->ArgNames({"screen", "bps", "utf8"})
    ->ArgsProduct({{kMap, kTitle}, {300, 2400, 9600, 19200}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
