// The benchmarks' shared pieces.
#include "bench_support.h"

#include <pty.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/lifecycle.h"
#include "game/state.h"
#include "session/config.h"
#include "session/dropfile.h"
#include "terminal/serial.h"

namespace kx::bench {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

StandardStream::StandardStream(int standard, int fd) : standard_(standard), saved_(dup(standard)) {
  dup2(fd, standard);
}

StandardStream::~StandardStream() {
  dup2(saved_, standard_);
  close(saved_);
}

CallerPseudoTerminal::CallerPseudoTerminal() {
  char slaveName[256];
  if (openpty(&master_, &slave_, slaveName, nullptr, nullptr) != 0) return;
  char pattern[] = "/tmp/kultivax-bench-XXXXXX";
  if (!mkdtemp(pattern)) return;
  std::error_code ignored;
  oldDirectory_ = std::filesystem::current_path(ignored).string();
  std::filesystem::create_symlink(slaveName, std::string(pattern) + "/COM1", ignored);
  std::filesystem::current_path(pattern, ignored);
  directory_ = pattern;
}

CallerPseudoTerminal::~CallerPseudoTerminal() {
  std::error_code ignored;
  if (!oldDirectory_.empty()) std::filesystem::current_path(oldDirectory_, ignored);
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool OpenRemoteCaller(int baud) {
  callerInfo.remote = true;
  callerInfo.ansi = true;
  callerInfo.portNumber = 1;
  int status = SerialOpen(1, 128, 256, 0, 0);
  if (status != platform::kSerialOk && status != platform::kSerialAlreadyOpen) return false;
  SerialLineParams params{};
  params.baud = static_cast<std::int16_t>(baud);
  params.dataBits = 8;
  params.stopBits = 1;
  params.ctsFlow = 1;
  params.breakMs = 250;
  SerialSetLine(1, params);
  SerialPurgeIn(1);
  return true;
}

void FillBoard() {
  doorConfig.options = OPT_WALLS;
  NewGame();
  game.header.playerCount = kSlots;
  int square = 0;
  for (auto& row : game.board) {
    for (BoardCell& cell : row) {
      if (cell.flags & CELL_WALL) continue;
      cell.owner = static_cast<std::int16_t>(square % kSlots);
      cell.flags = (square % 7 == 0) ? CELL_EATING : 0;
      game.players[cell.owner].onboard++;
      square++;
    }
  }
  currentPlayer = 0;
}

void MarkTrace(const char* text) {
  syscall(SYS_write, -1, text, std::strlen(text));
}

}  // namespace kx::bench
