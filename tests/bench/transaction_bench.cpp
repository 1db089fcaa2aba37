// What callers at once on one game cost each other. The commands: 1 or 8 processes, each a node
// with its own player, run commands (a deposit, then a collect, on squares of their own) as fast
// as they can, each command a transaction (lock, read again when another node saved, check and
// apply, the crash-safe save with its two flushes, unlock): the commands per second of all the
// nodes together and the longest any node waited for the lock. Before, a run held the game from
// its read to its save and its commands changed only memory: the same commands in that shape
// give the figures of the whole-run lock. The second argument is the pause in milliseconds
// between a node's commands: with none, a node that lets go of the lock takes it again before the
// woken nodes run (the kernel's locks are not first come, first served), which no caller's run
// can do, since a prompt and its answer stand between two of his commands. The echo: 1 or 8 real
// doors on pseudo-terminals play as fast as they can, and every digit typed at a square prompt is
// timed to its echo, and every command from its Enter to the menu's next prompt.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "game/database.h"
#include "game/lifecycle.h"
#include "game/state.h"
#include "platform/linux/files.h"
#include "platform/linux/services.h"
#include "platform/linux/standard_error.h"
#include "platform/linux/telnet.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "session/transaction.h"
#ifdef KX_BINARY
#include "support/game_files.h"
#include "support/pty_session.h"
#endif

namespace kx {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kCommandsPerNode = 200;

double MillisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The files of the machine, with the longest wait for the game's lock noted: from the first step
// of a wait to the step that took the lock.
class TimedFiles : public platform::LinuxFileSystem {
 public:
  platform::LockResult WaitLock(const char* path) override {
    if (!waiting_) waitStart_ = SteadyClock::now();
    platform::LockResult result = LinuxFileSystem::WaitLock(path);
    waiting_ = result == platform::LockResult::kBusy;
    if (!waiting_ && std::strcmp(path, kGameLockFile) == 0)
      longestWaitMs = std::max(longestWaitMs, MillisecondsSince(waitStart_));
    return result;
  }
  double longestWaitMs = 0;

 private:
  bool waiting_ = false;
  SteadyClock::time_point waitStart_;
};

platform::LinuxClock clockService;
platform::LinuxSerialLibrary serialService;
platform::LinuxTelnetLine telnetService;
platform::LinuxProcess processService;
platform::LcgRandom randomService;
platform::LinuxStandardError standardError;
bench::QuietConsole console;

void Install(platform::FileSystem* files) {
  platform::Sys() =
      platform::Platform{&clockService, &console,        &serialService, &telnetService,
                         files,         &processService, &randomService, &standardError};
  ResetRunRecords();
}

// The command on the node's own square: a deposit where it has no germ, else a collect.
bool DepositOrCollect(int node, int command) {
  BoardCell& cell = game.board[node][command % kCols];
  PlayerRecord& me = game.players[currentPlayer];
  if (cell.owner == currentPlayer) {
    cell.owner = kNoOwner;
    ++me.reserve;
    --me.onboard;
  } else {
    if (me.reserve <= 0) return false;
    cell.owner = currentPlayer;
    --me.reserve;
    ++me.onboard;
  }
  return true;
}

// One node's run in a process of its own; it ends with its longest wait for the lock, in tenths
// of a millisecond, written to `report`.
[[noreturn]] void RunNode(int node, bool transactions, int pauseMs, int go, int report) {
  TimedFiles files;
  Install(&files);
  std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "Node %d", node);
  char start;
  if (read(go, &start, 1) != 1) _exit(1);
  BeginTransaction();
  DBread();
  FindPlayer(callerInfo.callerName);
  if (transactions) EndTransaction(true);
  for (int command = 0; command < kCommandsPerNode; ++command) {
    if (transactions)
      RunTransaction([&] { return DepositOrCollect(node, command); });
    else
      DepositOrCollect(node, command);
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  if (!transactions) EndTransaction(true);
  double waited = files.longestWaitMs;
  if (write(report, &waited, sizeof waited) != sizeof waited) _exit(1);
  _exit(0);
}

void RunNodes(benchmark::State& state, bool transactions) {
  int nodes = static_cast<int>(state.range(0));
  int pauseMs = static_cast<int>(state.range(1));
  char pattern[] = "/tmp/kultivax-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  char old[4096];
  if (!directory || !getcwd(old, sizeof old) || chdir(directory) != 0) {
    state.SkipWithError("no temporary directory");
    return;
  }
  for (auto _ : state) {
    {
      platform::LinuxFileSystem files;
      Install(&files);
      DBread();  // the first game
    }
    int go[2];
    int report[2];
    if (pipe(go) != 0 || pipe(report) != 0) std::abort();
    std::vector<pid_t> children;
    for (int node = 0; node < nodes; ++node) {
      pid_t child = fork();
      if (child == 0) RunNode(node, transactions, pauseMs, go[0], report[1]);
      children.push_back(child);
    }
    auto start = SteadyClock::now();
    for (int node = 0; node < nodes; ++node)
      if (write(go[1], "g", 1) != 1) std::abort();
    double longest = 0;
    for (int node = 0; node < nodes; ++node) {
      double waited = 0;
      if (read(report[0], &waited, sizeof waited) == sizeof waited)
        longest = std::max(longest, waited);
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
    double elapsed = MillisecondsSince(start) - kCommandsPerNode * pauseMs;
    for (int fd : {go[0], go[1], report[0], report[1]}) close(fd);
    state.counters["commands_per_s"] = nodes * kCommandsPerNode / (elapsed / 1000);
    state.counters["longest_lock_wait_ms"] = longest;
    state.counters["ms_per_command"] = elapsed / (nodes * kCommandsPerNode);
  }
  for (const char* file : {kDatabaseFile, "KULVA.ERR", kGameLockFile, "KULVA.ERR.LCK"})
    unlink((std::string(directory) + "/" + file).c_str());
  if (chdir(old) != 0) std::abort();
  rmdir(directory);
  ResetRunRecords();
}

void BM_CommandTransactions(benchmark::State& state) {
  RunNodes(state, true);
}
BENCHMARK(BM_CommandTransactions)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WholeRunLock(benchmark::State& state) {
  RunNodes(state, false);
}
BENCHMARK(BM_WholeRunLock)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef KX_BINARY

constexpr int kEchoCommands = 150;
constexpr int kWaitMs = 5000;

// One real door playing as fast as its caller can type: a deposit and a collect on squares of
// its own, each digit of each square timed from its key to its echo. The delays in milliseconds;
// empty when a screen did not come.
std::vector<double> PlayAndTime(const testing::TempGameDirectory& game, int node,
                                std::vector<double>& commands) {
  std::vector<double> delays;
  std::string name = "Node" + std::to_string(node);
  std::string drop = "DROP-" + name + ".BBS";
  game.Write(drop, testing::DropFileText({.name = name.c_str()}));
  std::string config = testing::ConfigFileText({.doorMinutes = 60});
  config.replace(config.find("CALLINFO.BBS"), 12, drop);
  game.Write("CFG-" + name, config);
  testing::PtySession door;
  if (!door.Start(KX_BINARY, {"CFG-" + name}, game.Path()) ||
      !door.ReadUntil("key to continue...", kWaitMs) || !door.Send(" "))
    return {};
  auto timedKey = [&](char key) {
    auto sent = SteadyClock::now();
    if (!door.Send(std::string(1, key)) || !door.ReadUntil(std::string(1, key), kWaitMs))
      return false;
    delays.push_back(MillisecondsSince(sent));
    return true;
  };
  if (!door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWaitMs)) return {};
  for (int command = 0; command < kEchoCommands; ++command) {
    char column = static_cast<char>('0' + command / 2 % 10);  // the collect takes the deposit
    bool asked = door.Send(command % 2 == 0 ? "d" : "c") &&
                 door.ReadUntil("Enter ROW? (0..14) ", kWaitMs) &&
                 timedKey(static_cast<char>('0' + node)) && door.Send("\r") &&
                 door.ReadUntil("Enter COLUMN? (0..40) ", kWaitMs) && timedKey(column);
    // The command itself, its transaction included: from the Enter that ends the square to the
    // menu's next prompt.
    auto entered = SteadyClock::now();
    if (!asked || !door.Send("\r") || !door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWaitMs))
      return {};
    commands.push_back(MillisecondsSince(entered));
  }
  return delays;
}

void BM_KeyToEchoWhileNodesPlay(benchmark::State& state) {
  int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    testing::TempGameDirectory game;
    std::vector<std::vector<double>> delays(nodes);
    std::vector<std::vector<double>> commands(nodes);
    std::vector<std::thread> players;
    for (int node = 0; node < nodes; ++node)
      players.emplace_back([&, node] { delays[node] = PlayAndTime(game, node, commands[node]); });
    for (std::thread& player : players) player.join();
    std::vector<double> all;
    for (const auto& some : delays) {
      if (some.size() != 2 * kEchoCommands) {
        state.SkipWithError("a door did not answer");
        return;
      }
      all.insert(all.end(), some.begin(), some.end());
    }
    std::sort(all.begin(), all.end());
    state.counters["median_ms"] = all[all.size() / 2];
    state.counters["p99_ms"] = all[all.size() * 99 / 100];
    state.counters["max_ms"] = all.back();
    state.counters["echoes"] = static_cast<double>(all.size());
    std::vector<double> whole;
    for (const auto& some : commands) whole.insert(whole.end(), some.begin(), some.end());
    std::sort(whole.begin(), whole.end());
    state.counters["command_p99_ms"] = whole[whole.size() * 99 / 100];
    state.counters["command_max_ms"] = whole.back();
  }
}
BENCHMARK(BM_KeyToEchoWhileNodesPlay)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

}  // namespace
}  // namespace kx
