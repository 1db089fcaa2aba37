// The Linux services behind the platform table: monotonic ticks, the local calendar, the
// terminal in raw mode, serial devices over termios and the process's signals.
#pragma once

#include <array>
#include <memory>

#include "platform/editing_console.h"
#include "platform/platform.h"
#include "platform/terminal_keys.h"

namespace kx::platform {

class LinuxClock : public Clock {
 public:
  std::uint32_t BiosTicks() override;
  void SleepOneTick() override;
  Wake SleepUntilTickOr(const SleepWatch& watch) override;
  std::int64_t CalendarSeconds() override;
  CivilDate Today() override;
  CivilTime TimeOfDayNow() override;
};

class LinuxConsole : public EditingConsole {
 public:
  explicit LinuxConsole(bool utf8) : EditingConsole(utf8) {}
  ~LinuxConsole() override { Flush(); }
  WaitWatch KeyWatch() override;
  bool Lost() override;
  bool OutputIsTerminal() override;

 protected:
  void WriteOut(const char* bytes, std::size_t length) override;
  // On a raw terminal a cursor or function key's escape sequence is an extended key.
  int NextEntry(bool wait) override;
  // A terminal that could not be made raw has edited and echoed the line itself.
  bool LinesEditedByTerminal() override;

 private:
  static constexpr int kNoByte = -2;
  static constexpr int kEscape = 0x1B;
  // A key's escape sequence arrives at once; an ESC with nothing after it for this long is the
  // ESC key.
  static constexpr int kSequenceGapMs = kEscapePauseMs;
  // One byte of input, waiting at most timeoutMs (-1: until it comes); kNoByte when none came.
  int ReadByte(int timeoutMs);
  // After ESC on a raw terminal: ESC itself, an extended key, or kNoByte for a key the game
  // has no use for.
  int ExtendedKey();

  bool lost_ = false;
  int unread_ = kNoByte;       // the byte after an ESC that began no sequence
  int outputIsTerminal_ = -1;  // -1 until standard output is first asked about
};

class LinuxSerialLibrary : public SerialLibrary {
 public:
  int Open(int port, int rxSize, int txSize) override;
  // A terminal device the host opened: a serial port, or a pseudo-terminal it relays.
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
  int SetLine(int port, const SerialLineParams& params) override;
  int PurgeIn(int port) override;
  int PurgeOut(int port) override;
  int OutQueued(int port, int& count) override;
  int Send(int port, int length, const char* text, int& sent) override;
  int ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) override;
  int InQueued(int port, int& count, std::uint16_t& errors) override;
  int UartStatus(int port) override;
  int SetOption(int port, int option, int value) override;
  int Close(int port) override;
  void Pump() override;
  WaitWatch LineWatch(int port, int mostWaiting) override;
  // True when the game directory holds an entry "COMn": the only path Open takes for port n.
  bool HasPort(int port) override;
  const char* LastFailure() override { return failure_; }

  LinuxSerialLibrary();
  ~LinuxSerialLibrary() override;
  LinuxSerialLibrary(const LinuxSerialLibrary&) = delete;
  LinuxSerialLibrary& operator=(const LinuxSerialLibrary&) = delete;

  // Ports 1 to kMaxPorts can be opened.
  static constexpr int kMaxPorts = 64;

 private:
  struct Line;
  // The open line of a port number, or nullptr.
  Line* Find(int port);
  // Notes why the device at `path` could not be opened (the errno `error`); returns the status.
  int OpenFailed(const char* path, int error);
  // Sets up the line of `port` on its open descriptor (raw, HUPCL unless the host handed it over,
  // modem lines), keeps it, and notes how it is to be given back.
  int StartLine(int port, std::unique_ptr<Line> line, const char* path, int rxSize, int txSize);

  std::array<std::unique_ptr<Line>, kMaxPorts> lines_;
  char failure_[96] = "";
};

// The modem status bits (carrier, ring, DSR, CTS) of the lines TIOCMGET reports.
int ModemStatusOf(int lines);

// Gives every open serial line back as it is to be left (see serial.cpp); safe inside a
// signal handler, for the ends of the process that close nothing.
void GiveBackSerialLines();

class LinuxProcess : public Process {
 public:
  void InstallBreakHandler() override;
  void HandConsoleToCaller() override;
  void HandBreakToHost() override;
  [[noreturn]] void Exit(int status) override;
  bool HangupSeen() override;
  bool EndRequested() override;
};

}  // namespace kx::platform
