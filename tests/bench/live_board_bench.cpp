// How far a watching caller's screen lags the game, and how long his keys wait for their echo,
// while 8 real doors on pseudo-terminals play as fast as they can on one board. The bench watches
// the game directory itself: at every save it reads the board, and it keeps what the watcher's
// door sent with the moment it came. Replayed through a terminal emulator, each save is caught up
// at the first moment the watcher's screen shows that board or a later one. Between watches he
// opens a deposit and cancels it: the menu key's answer and a digit's echo are timed.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace kx {
namespace {

#if defined(KX_BINARY) && defined(KX_VTERM)

using SteadyClock = std::chrono::steady_clock;

constexpr int kWaitMs = 5000;
constexpr int kRows = 15;
constexpr int kCols = 41;
constexpr std::size_t kBoardAt = 20;  // the first square in KULVA.DAT
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr int kWatches = 6;
constexpr int kWatchMs = 2000;
constexpr int kKeysPerPause = 10;
// A save is counted only when the watch it fell in ran on for this long after it: one that the
// watcher's screen has not caught up with by then counts as this long behind.
constexpr int kSettleMs = 400;

double MillisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The board as the watcher's map shows it: a player's letter or ".".
std::string BoardText(const std::string& stored) {
  std::string text;
  for (int square = 0; square < kRows * kCols; ++square) {
    std::size_t at = kBoardAt + static_cast<std::size_t>(square) * 4 + 2;
    auto owner = static_cast<std::int16_t>(static_cast<unsigned char>(stored[at]) |
                                           (static_cast<unsigned char>(stored[at + 1]) << 8));
    text += owner >= 0 && owner < 26 ? static_cast<char>('A' + owner) : '.';
  }
  return text;
}

std::string ScreenBoard(const testing::VtermScreen& screen) {
  std::string text;
  for (int r = 0; r < kRows; ++r) text += screen.Text(r + 4, 5, kCols);
  return text;
}

struct Save {
  SteadyClock::time_point at;
  std::string board;
};

// Watches the game directory from another thread, noting every save's board with its moment.
class SaveRecorder {
 public:
  explicit SaveRecorder(const std::string& directory) : directory_(directory) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO);
    thread_ = std::thread([this] { Run(); });
  }
  ~SaveRecorder() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::vector<Save> Saves() {
    std::lock_guard<std::mutex> hold(mutex_);
    return saves_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, 20) <= 0) continue;
      auto at = SteadyClock::now();
      alignas(inotify_event) char buffer[4096];
      bool saved = false;
      for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
        for (ssize_t i = 0; i < got;) {
          auto* event = reinterpret_cast<inotify_event*>(buffer + i);
          if (event->len > 0 && std::strcmp(event->name, "KULVA.DAT") == 0) saved = true;
          i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      if (!saved) continue;
      std::string bytes = ReadGame();
      if (bytes.size() < kBoardAt + kRows * kCols * 4) continue;
      std::lock_guard<std::mutex> hold(mutex_);
      saves_.push_back(Save{at, BoardText(bytes)});
    }
  }
  std::string ReadGame() {
    std::string bytes;
    FILE* file = std::fopen((directory_ + "/KULVA.DAT").c_str(), "rb");
    if (!file) return bytes;
    char chunk[8192];
    std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    std::fclose(file);
    bytes.assign(chunk, got);
    return bytes;
  }

  std::string directory_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Save> saves_;
  std::thread thread_;
};

// A door started for `name` with a drop file and configuration of its own, past its title.
bool StartCaller(testing::PtySession& door, const testing::TempGameDirectory& game,
                 const std::string& name) {
  std::string drop = "DROP-" + name + ".BBS";
  game.Write(drop, testing::DropFileText({.name = name.c_str()}));
  std::string config = testing::ConfigFileText({.doorMinutes = 60});
  config.replace(config.find("CALLINFO.BBS"), 12, drop);
  game.Write("CFG-" + name, config);
  return door.Start(KX_BINARY, {"CFG-" + name}, game.Path()) &&
         door.ReadUntil("key to continue...", kWaitMs) && door.Send(" ") &&
         door.ReadUntil(kMenu, kWaitMs);
}

// A node playing flat out, a deposit and a collect on squares of its own row, until `stop`.
void PlayFlatOut(const testing::TempGameDirectory& game, int node, const std::atomic<bool>& stop,
                 std::atomic<int>& failures) {
  testing::PtySession door;
  if (!StartCaller(door, game, "Node" + std::to_string(node))) {
    failures++;
    return;
  }
  for (int command = 0; !stop; ++command) {
    std::string column = std::to_string(command / 2 % 10);
    if (!door.Send(command % 2 == 0 ? "d" : "c") ||
        !door.ReadUntil("Enter ROW? (0..14) ", kWaitMs) ||
        !door.Send(std::to_string(node) + "\r") ||
        !door.ReadUntil("Enter COLUMN? (0..40) ", kWaitMs) || !door.Send(column + "\r") ||
        !door.ReadUntil(kMenu, kWaitMs)) {
      failures++;
      return;
    }
  }
  door.Send("q");
  door.ReadUntil("Return to BBS? (Yes,[No]) ", kWaitMs);
  door.Send("y");
}

// The watcher's side of his line: every piece of output with the moment it came.
class TimedLine {
 public:
  explicit TimedLine(int fd) : fd_(fd) {}
  // Reads for `ms` milliseconds, or until `text` has come after `from` (then true).
  bool ReadFor(int ms, const std::string& text = "", std::size_t from = 0) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (!text.empty() && all_.find(text, from) != std::string::npos) return true;
      auto now = SteadyClock::now();
      if (now >= deadline) return text.empty();
      int left = static_cast<int>(MillisecondsBetween(now, deadline)) + 1;
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, left) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      pieces_.push_back({SteadyClock::now(), std::string(buffer, static_cast<std::size_t>(got))});
      all_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  std::size_t Size() const { return all_.size(); }
  const std::vector<std::pair<SteadyClock::time_point, std::string>>& Pieces() const {
    return pieces_;
  }

 private:
  int fd_;
  std::string all_;
  std::vector<std::pair<SteadyClock::time_point, std::string>> pieces_;
};

struct Window {
  SteadyClock::time_point from;
  SteadyClock::time_point to;
};

double Percentile(std::vector<double> values, int percent) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

void BM_WatchingCallerWhileNodesPlay(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    testing::TempGameDirectory game;
    testing::PtySession watcher;
    if (!StartCaller(watcher, game, "Watcher")) {
      state.SkipWithError("the watcher's door did not start");
      return;
    }
    SaveRecorder recorder(game.Path());
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> players;
    for (int node = 0; node < nodes; ++node)
      players.emplace_back([&, node] { PlayFlatOut(game, node, stop, failures); });

    // What the watcher's door sent up to now was read by the session: the replay starts with it.
    const std::string before = watcher.Output();
    TimedLine line(watcher.Master());
    std::vector<Window> watches;
    std::vector<double> menuKeys;
    std::vector<double> echoes;
    bool answered = true;
    for (int watch = 0; watch < kWatches && answered; ++watch) {
      Window window{SteadyClock::now(), {}};
      line.ReadFor(kWatchMs);
      window.to = SteadyClock::now();
      watches.push_back(window);
      for (int key = 0; key < kKeysPerPause && answered; ++key) {
        auto sent = SteadyClock::now();
        std::size_t from = line.Size();
        answered = watcher.Send("d") && line.ReadFor(kWaitMs, "<Deposit>", from);
        menuKeys.push_back(MillisecondsBetween(sent, SteadyClock::now()));
        answered = answered && line.ReadFor(kWaitMs, "Enter ROW? (0..14) ", from);
        sent = SteadyClock::now();
        from = line.Size();
        answered = answered && watcher.Send("7") && line.ReadFor(kWaitMs, "7", from);
        echoes.push_back(MillisecondsBetween(sent, SteadyClock::now()));
        // An empty column cancels the deposit: back at the menu, which watches again.
        from = line.Size();
        answered = answered && watcher.Send("\r") &&
                   line.ReadFor(kWaitMs, "Enter COLUMN? (0..40) ", from) && watcher.Send("\r") &&
                   line.ReadFor(kWaitMs, kMenu, from);
        line.ReadFor(20);
      }
    }
    stop = true;
    for (std::thread& player : players) player.join();
    if (!answered || failures > 0) {
      state.SkipWithError("a door did not answer");
      return;
    }

    // The replay: after each piece, the newest save the screen shows, at most as new as the
    // moment; every save not yet caught up with up to that one is caught up then.
    std::vector<Save> saves = recorder.Saves();
    std::vector<double> lags(saves.size(), -1);
    testing::VtermScreen screen;
    screen.Feed(before);
    std::size_t caughtUpTo = 0;
    for (const auto& [at, bytes] : line.Pieces()) {
      screen.Feed(bytes);
      const std::string shown = ScreenBoard(screen);
      for (std::size_t i = saves.size(); i-- > caughtUpTo;) {
        if (saves[i].at > at || saves[i].board != shown) continue;
        for (std::size_t j = caughtUpTo; j <= i; ++j)
          lags[j] = MillisecondsBetween(saves[j].at, at);
        caughtUpTo = i + 1;
        break;
      }
    }
    std::vector<double> counted;
    for (std::size_t i = 0; i < saves.size(); ++i)
      for (const Window& window : watches)
        if (saves[i].at >= window.from &&
            saves[i].at + std::chrono::milliseconds(kSettleMs) <= window.to)
          counted.push_back(lags[i] >= 0 && lags[i] < kSettleMs ? lags[i] : kSettleMs);
    state.counters["saves_watched"] = static_cast<double>(counted.size());
    state.counters["lag_median_ms"] = Percentile(counted, 50);
    state.counters["lag_p99_ms"] = Percentile(counted, 99);
    state.counters["lag_max_ms"] = Percentile(counted, 100);
    state.counters["menu_key_p99_ms"] = Percentile(menuKeys, 99);
    state.counters["echo_median_ms"] = Percentile(echoes, 50);
    state.counters["echo_p99_ms"] = Percentile(echoes, 99);
    state.counters["echo_max_ms"] = Percentile(echoes, 100);
    watcher.Send("q");
    watcher.Send("y");
  }
}
BENCHMARK(BM_WatchingCallerWhileNodesPlay)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace
}  // namespace kx
