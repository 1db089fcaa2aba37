// The Linux services behind the platform table: monotonic ticks, the local calendar, the
// terminal in raw mode, serial devices over termios and the process's signals.
#pragma once

#include "platform/platform.h"

namespace kx::platform {

// Each class overrides one platform interface, so the game reaches Linux through the base class
// calls. The console and the process meet at the hang-up flag: the SIGHUP handler raises it, and
// the console's next look turns it into end of input.
class LinuxClock : public Clock {
 public:
  // The first call fixes the offset: made at 01:00:00, it starts the count from 3600 * 182 / 10 =
  // 65520, and later calls advance with the monotonic clock.
  std::uint32_t BiosTicks() override;
  void SleepOneTick() override;
  std::int64_t CalendarSeconds() override;
  CivilDate Today() override;
  CivilTime TimeOfDayNow() override;
};

class LinuxConsole : public Console {
 public:
  explicit LinuxConsole(bool utf8) : utf8_(utf8) {}
  void Write(const char* bytes, std::size_t length) override;
  bool KeyWaiting() override;
  int ReadKey() override;
  bool ReadLine(char* line, std::size_t size) override;
  bool Lost() override;

 private:
  bool utf8_;
  // Latched by a hang-up, end of input or a failed read; from then on ReadByte answers kEndOfInput
  // without touching the descriptor.
  bool lost_ = false;
};

class LinuxSerialLibrary : public SerialLibrary {
 public:
  int Open(int port, int rxSize, int txSize) override;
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
};

class LinuxProcess : public Process {
 public:
  void InstallBreakHandler() override;
  // Ends through std::exit, so atexit functions run, unlike the break handler's _exit.
  [[noreturn]] void Exit(int status) override;
  bool HangupSeen() override;
};

}  // namespace kx::platform
