// The cost of one daily turn on a full board: every square that is not a wall holds a germ of one
// of 27 players and carries feeding, vaccine, radiation and eating marks. The console is quiet
// and the files are absent, so the figure is the board's own work; a second case keeps the
// event log on disk to show what its trimming adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "game/lifecycle.h"
#include "game/maintenance.h"
#include "game/state.h"
#include "platform/linux/files.h"
#include "platform/linux/services.h"
#include "platform/linux/standard_error.h"
#include "platform/linux/telnet.h"
#include "platform/platform.h"
#include "session/config.h"
#include "session/run.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

using bench::QuietConsole;

// No file can be opened, so the log trimming and its failure message cost only the attempt.
class NoFiles : public platform::FileSystem {
 public:
  int Open(const char*, platform::OpenMode) override { return -1; }
  long Read(int, void*, std::size_t) override { return -1; }
  bool Write(int, const void*, std::size_t) override { return false; }
  bool AppendRecord(const char*, const void*, std::size_t) override { return false; }
  bool Sync(int) override { return false; }
  bool Close(int) override { return false; }
  bool Rename(const char*, const char*) override { return false; }
  bool Remove(const char*) override { return false; }
  long Size(int) override { return -1; }
  bool Missing(const char*) override { return true; }
  bool MayWrite(const char*) override { return false; }
  bool MayCreateFilesIn(const char*) override { return false; }
  int PermissionBits(const char*) override { return -1; }
  bool SetPermissionBits(int, int) override { return false; }
  void TakeOwnerOf(int, const char*) override {}
  bool NoRoomFor(const char*, std::size_t) override { return false; }
  bool SyncDirectory(const char*) override { return false; }
  const char* LastFailure() override { return "no files"; }
  platform::LockResult TryLock(const char*) override { return platform::LockResult::kFailed; }
  platform::LockResult WaitLock(const char*) override { return platform::LockResult::kFailed; }
  void Unlock(const char*) override {}
  bool HoldMark(const char*, std::uint64_t) override { return false; }
  bool MarkHeldElsewhere(const char*, std::uint64_t) override { return false; }
};

platform::LinuxClock clockService;
platform::LinuxSerialLibrary serialService;
platform::LinuxTelnetLine telnetService;
platform::LinuxProcess processService;
platform::LcgRandom randomService;
platform::LinuxStandardError standardError;
QuietConsole console;
NoFiles noFiles;
platform::LinuxFileSystem realFiles;

void Install(platform::FileSystem* files) {
  platform::Sys() =
      platform::Platform{&clockService, &console,        &serialService, &telnetService,
                         files,         &processService, &randomService, &standardError};
  ResetRunRecords();
}

constexpr std::uint16_t kMarks[] = {CELL_FED, CELL_VACCINATED, CELL_RADIATED, CELL_EATING};

// A walled board filled with the germs of 27 players (every square, or every other one in a
// checker pattern so that more germs survive the crowding and multiply), each square carrying
// one of the day's marks, and counters that agree with it.
GameState FilledBoard(bool checkered) {
  randomService.Seed(1991);
  doorConfig.options = OPT_WALLS;
  NewGame();
  game.header.playerCount = kSlots;
  int square = 0;
  for (int r = 0; r < kRows; r++) {
    for (int c = 0; c < kCols; c++) {
      BoardCell& cell = game.board[r][c];
      if ((cell.flags & CELL_WALL) || (checkered && (r + c) % 2 == 1)) continue;
      cell.owner = static_cast<std::int16_t>(square % kSlots);
      cell.flags = kMarks[square % 4];
      game.players[cell.owner].onboard++;
      square++;
    }
  }
  return game;
}

void RunTurns(benchmark::State& state, bool checkered) {
  const GameState start = FilledBoard(checkered);
  for (auto _ : state) {
    std::memcpy(&game, &start, sizeof game);
    DailyMaintenance();
    benchmark::DoNotOptimize(game.header.turn);
  }
  state.SetLabel("per turn, board copy included");
}

void BM_DailyMaintenanceFullBoard(benchmark::State& state) {
  Install(&noFiles);
  RunTurns(state, false);
}
BENCHMARK(BM_DailyMaintenanceFullBoard)->Unit(benchmark::kMicrosecond);

void BM_DailyMaintenanceCheckeredBoard(benchmark::State& state) {
  Install(&noFiles);
  RunTurns(state, true);
}
BENCHMARK(BM_DailyMaintenanceCheckeredBoard)->Unit(benchmark::kMicrosecond);

void BM_DailyMaintenanceWithLogOnDisk(benchmark::State& state) {
  char pattern[] = "/tmp/kultivax-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  char old[4096];
  if (!directory || !getcwd(old, sizeof old) || chdir(directory) != 0) {
    state.SkipWithError("no temporary directory");
    return;
  }
  Install(&realFiles);
  LogCreated("Bench");
  RunTurns(state, false);
  std::string path = std::string(directory) + "/" + kLogFile;
  unlink(path.c_str());
  if (chdir(old) != 0) std::abort();
  rmdir(directory);
}
BENCHMARK(BM_DailyMaintenanceWithLogOnDisk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx
