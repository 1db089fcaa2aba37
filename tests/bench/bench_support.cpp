// The benchmarks' shared pieces.
#include "bench_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/lifecycle.h"
#include "game/state.h"
#include "platform/platform.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "terminal/serial.h"

namespace kx::bench {

// Puts a caller in front of the door without a real modem or player, over a pseudo-terminal linked
// as COM1 or a loopback TCP pair, and reads back what the door sends. The classes do their setup
// in the constructor and undo it in the destructor, so the scope they live in sets the order of
// restoring. They change process-wide state (standard descriptors, the current directory,
// callerInfo, the installed serial library), so measurements using them cannot overlap. The
// processor time covers all threads of the process, user and system added.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The original descriptor is duplicated in the initialiser list, before dup2 overwrites it in the
// body; the other order would save the replacement.
StandardStream::StandardStream(int standard, int fd) : standard_(standard), saved_(dup(standard)) {
  dup2(fd, standard);
}

StandardStream::~StandardStream() {
  dup2(saved_, standard_);
  close(saved_);
}

// directory_ is set last, so a failed openpty or mkdtemp leaves it empty and Ready() false, while
// the destructor still closes whatever was opened.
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
  // Leaves the temporary directory before it is deleted, or the process would be left in a
  // directory that no longer exists.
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
  // A port that is already open serves as well as one newly opened.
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

// The telnet library has to be installed before Adopt, which is called through the same pointer.
TelnetCaller::TelnetCaller(int socket) : saved_(platform::Sys().serial) {
  callerInfo.remote = true;
  callerInfo.ansi = true;
  callerInfo.portNumber = 1;
  callerInfo.lineKind = LineKind::kTelnetSocket;
  callerInfo.lineHandle = socket;
  platform::Sys().serial = platform::Sys().telnet;
  ready_ = platform::Sys().serial->Adopt(1, socket, 128, 256) == platform::kSerialOk;
  if (ready_) SerialPurgeIn(1);
}

TelnetCaller::~TelnetCaller() {
  // The port is closed while the telnet library that adopted it is still installed.
  if (ready_) SerialClose(1);
  platform::Sys().serial = saved_;
}

// The port is left at 0, so the kernel picks a free one, and getsockname writes it into the
// address that connect then uses. One thread can do both ends because the listen backlog completes
// the connection before accept is called.
bool LoopbackConnection(int& hostEnd, int& callerEnd) {
  hostEnd = callerEnd = -1;
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener >= 0) ::close(listener);
    return false;
  }
  callerEnd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (callerEnd >= 0 && ::connect(callerEnd, reinterpret_cast<sockaddr*>(&address), size) == 0)
    hostEnd = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  return hostEnd >= 0;
}

void WithTelnetCaller(benchmark::State& state,
                      const std::function<void(int host, int caller)>& play) {
  int host = -1;
  int caller = -1;
  int quietKeyboard[2];
  if (!LoopbackConnection(host, caller) || pipe(quietKeyboard) != 0) {
    state.SkipWithError("no loopback connection");
    return;
  }
  {
    // The pipe's write end stays open throughout, so standard input shows neither a key nor an end
    // of file. The line goes before the keyboard is restored.
    StandardStream sysopKeyboard(STDIN_FILENO, quietKeyboard[0]);
    TelnetCaller line(host);
    if (line.Ready())
      play(host, caller);
    else
      state.SkipWithError("the socket cannot be served");
  }
  for (int fd : {host, caller, quietKeyboard[0], quietKeyboard[1]}) close(fd);
}

// The deadline is fixed at the start, so a slow trickle cannot extend it. A timeout, an error or a
// closed peer gives a count below the one asked for.
std::size_t ReadBytes(int fd, std::size_t count, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t got = 0;
  char buffer[16384];
  while (got < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd in{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
    // Never takes more than is still wanted, leaving later bytes for the next reader: of 20000
    // bytes, the first read takes at most 16384 and the rest follow.
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Each arrival starts the quiet time afresh, so a stream without pauses keeps this reading.
std::size_t ReadUntilQuiet(int fd, int quietMs) {
  std::size_t got = 0;
  char buffer[16384];
  for (;;) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, quietMs) <= 0) return got;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got += static_cast<std::size_t>(n);
  }
}

void FillBoard() {
  doorConfig.options = OPT_WALLS;
  NewGame();
  game.header.playerCount = kSlots;
  // Counts only squares without a wall, so owners take turns without gaps. With 27 slots, square
  // 28 goes to player 1 (28 mod 27) and is eating (28 mod 7 is 0).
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

// The kernel refuses descriptor -1, so nothing is written, yet strace still prints the text among
// the arguments.
void MarkTrace(const char* text) {
  syscall(SYS_write, -1, text, std::strlen(text));
}

}  // namespace kx::bench
