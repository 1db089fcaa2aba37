// How long a caller who arrives while other nodes play flat out waits for his menu: 1, 8 or 15
// real doors on pseudo-terminals run commands (a deposit, then a collect) as fast as their
// callers' keys can go, while a newcomer's door is started again and again; each start is timed
// from the start of its process to its menu's prompt, the title's key pressed at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef KX_BINARY
#include "support/game_files.h"
#include "support/pty_session.h"
#endif

namespace kx {
namespace {

#ifdef KX_BINARY

using SteadyClock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
constexpr int kNewcomerRuns = 100;
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kKey = "key to continue...";
constexpr const char* kInUse = "being played on another node right now";

double MillisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// A caller's door of its own: its drop file and configuration, named after him.
bool StartDoor(const testing::TempGameDirectory& game, const std::string& name,
               testing::PtySession& door) {
  std::string drop = "DROP-" + name + ".BBS";
  game.Write(drop, testing::DropFileText({.name = name.c_str()}));
  std::string config = testing::ConfigFileText({.doorMinutes = 60});
  config.replace(config.find("CALLINFO.BBS"), 12, drop);
  game.Write("CFG-" + name, config);
  return door.Start(KX_BINARY, {"CFG-" + name}, game.Path());
}

// The caller quits from the menu and his door ends.
bool Quit(testing::PtySession& door) {
  return door.Send("q") && door.ReadUntil("Return to BBS? (Yes,[No]) ", kWaitMs) &&
         door.Send("y") && door.ReadUntil(kKey, kWaitMs) && door.Send(" ") &&
         door.WaitExit(kWaitMs) == 0;
}

// Starts the door until its caller is at the menu: one turned away because the game was busy
// calls again. Null when a screen did not come.
std::unique_ptr<testing::PtySession> GetIn(const testing::TempGameDirectory& game,
                                           const std::string& name) {
  for (;;) {
    auto door = std::make_unique<testing::PtySession>();
    if (!StartDoor(game, name, *door) || !door->ReadUntil(kKey, kWaitMs)) return nullptr;
    if (door->Output().find(kInUse) == std::string::npos) {
      if (door->Send(" ") && door->ReadUntil(kMenu, kWaitMs)) return door;
      return nullptr;
    }
    door->Send(" ");
    door->WaitExit(kWaitMs);
  }
}

// A busy node: it gets in, then deposits and collects on a row of its own until `stop`; false
// when a screen did not come.
bool PlayFlatOut(const testing::TempGameDirectory& game, int node, std::atomic<int>& atMenu,
                 const std::atomic<bool>& stop) {
  std::unique_ptr<testing::PtySession> session = GetIn(game, "Busy" + std::to_string(node));
  if (!session) return false;
  testing::PtySession& door = *session;
  ++atMenu;
  std::string row = std::to_string(node % 15) + "\r";
  for (int command = 0; !stop; ++command) {
    std::string column = std::to_string(command / 2 % 41) + "\r";
    bool done = door.Send(command % 2 == 0 ? "d" : "c") &&
                door.ReadUntil("Enter ROW? (0..14) ", kWaitMs) && door.Send(row) &&
                door.ReadUntil("Enter COLUMN? (0..40) ", kWaitMs) && door.Send(column) &&
                door.ReadUntil(kMenu, kWaitMs);
    if (!done) return false;
  }
  return Quit(door);
}

// One newcomer's run: milliseconds from its start to its menu, or to the refusal when it was
// turned away (`refused`); a negative figure when neither came.
double TimeNewcomer(const testing::TempGameDirectory& game, bool& refused) {
  testing::PtySession door;
  auto started = SteadyClock::now();
  refused = false;
  if (!StartDoor(game, "Newcomer", door)) return -1;
  // The title's pause, or the refusal's.
  if (!door.ReadUntil(kKey, kWaitMs)) return -1;
  refused = door.Output().find(kInUse) != std::string::npos;
  double elapsed = MillisecondsSince(started);
  if (refused) {
    door.Send(" ");
    door.WaitExit(kWaitMs);
    return elapsed;
  }
  if (!door.Send(" ") || !door.ReadUntil(kMenu, kWaitMs)) return -1;
  elapsed = MillisecondsSince(started);
  return Quit(door) ? elapsed : -1;
}

void BM_NewcomerStartToMenuWhileNodesPlay(benchmark::State& state) {
  int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    testing::TempGameDirectory game;
    std::atomic<int> atMenu = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> failed = 0;
    std::vector<std::thread> busy;
    for (int node = 0; node < nodes; ++node)
      busy.emplace_back([&, node] {
        if (!PlayFlatOut(game, node, atMenu, stop)) ++failed;
      });
    while (atMenu + failed < nodes) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all of them in full flight
    std::vector<double> times;
    int refusals = 0;
    for (int run = 0; run < kNewcomerRuns && failed == 0; ++run) {
      bool refused = false;
      double ms = TimeNewcomer(game, refused);
      if (ms < 0) break;
      refusals += refused;
      times.push_back(ms);
    }
    stop = true;
    for (std::thread& node : busy) node.join();
    if (failed > 0 || times.size() != kNewcomerRuns) {
      state.SkipWithError(failed > 0 ? "a busy node's door did not answer"
                                     : "the newcomer's door did not answer");
      return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[(times.size() - 1) * 99 / 100];
    state.counters["max_ms"] = times.back();
    state.counters["refused"] = refusals;
  }
}
BENCHMARK(BM_NewcomerStartToMenuWhileNodesPlay)
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace
}  // namespace kx
