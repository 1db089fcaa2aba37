// What the benchmarks of the caller's line share: a pseudo-terminal linked as COM1 in a
// temporary game directory, standard streams replaced for a measurement, the process's
// processor time, a full board to show, and the marks that tell strace where a measured
// operation begins and ends.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/serial_library.h"

namespace kx::bench {

// A console that nobody watches: it counts what is written and has no keys.
class QuietConsole : public platform::Console {
 public:
  void Write(const char*, std::size_t length) override { written += length; }
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return platform::kEndOfInput; }
  bool ReadLine(char* line, std::size_t size) override {
    if (size > 0) line[0] = '\0';
    return false;
  }
  bool Lost() override { return false; }
  bool OutputIsTerminal() override { return false; }
  bool ScanCodeNext() override { return false; }
  std::size_t written = 0;
};

// The processor time this process has used, user and system, in seconds.
double ProcessorSeconds();

// A standard descriptor (0 input, 1 output) replaced by `fd` until this goes.
class StandardStream {
 public:
  StandardStream(int standard, int fd);
  ~StandardStream();
  StandardStream(const StandardStream&) = delete;
  StandardStream& operator=(const StandardStream&) = delete;

 private:
  int standard_;
  int saved_;
};

// A pseudo-terminal whose slave is COM1 of a temporary game directory, which is the current
// directory while this lives. The caller's side is the master.
class CallerPseudoTerminal {
 public:
  CallerPseudoTerminal();
  ~CallerPseudoTerminal();
  CallerPseudoTerminal(const CallerPseudoTerminal&) = delete;
  CallerPseudoTerminal& operator=(const CallerPseudoTerminal&) = delete;

  bool Ready() const { return master_ >= 0 && !directory_.empty(); }
  int Master() const { return master_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string directory_;
  std::string oldDirectory_;
};

// Opens COM1 for a remote caller with ANSI at `baud`, as the run opens the caller's port; false
// when it cannot be opened.
bool OpenRemoteCaller(int baud);

// A caller on a telnet socket the host handed over (`socket`), served as the run serves one, as
// port 1 with ANSI, until this goes; the host's serial library is then back in its place.
class TelnetCaller {
 public:
  explicit TelnetCaller(int socket);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool Ready() const { return ready_; }

 private:
  platform::SerialLibrary* saved_;
  bool ready_ = false;
};

// A connected TCP pair on the loopback: the host's end (accepted) and the caller's.
bool LoopbackConnection(int& hostEnd, int& callerEnd);

// Serves a caller on a loopback telnet socket as a socket run does (a sysop's keyboard that stays
// quiet, the host's end handed to the door) while `play` runs with both ends; an error is set on
// `state` in its place when the socket cannot be made or served.
void WithTelnetCaller(benchmark::State& state,
                      const std::function<void(int host, int caller)>& play);

// Reads from `fd` until `count` bytes came or `timeoutMs` passed; the bytes read.
std::size_t ReadBytes(int fd, std::size_t count, int timeoutMs);

// Reads from `fd` until nothing more comes for `quietMs`; the bytes read.
std::size_t ReadUntilQuiet(int fd, int quietMs);

// A game whose board holds the germs of 27 players on every square that is not a wall, seen by
// player 0, so the map shows every kind of square.
void FillBoard();

// A system call that does nothing but stand out in a trace: write(-1, text), refused.
void MarkTrace(const char* text);

}  // namespace kx::bench
