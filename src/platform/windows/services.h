// The Windows services behind the platform table: the performance counter as the tick count,
// the console's keys and screen, COM ports and the process's console control events. A wait
// watches handles: on Windows the descriptor of a WaitWatch is a handle that
// WaitForMultipleObjects can wait on.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/editing_console.h"
#include "platform/platform.h"
#include "platform/utf8_cp437.h"
#include "platform/windows/console_screen.h"

namespace kx::platform {

// A handle as the platform's interfaces carry it (Windows keeps handle values within 32 bits, so
// that 32-bit and 64-bit programs can share them), and back.
inline int NumberOfHandle(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
inline HANDLE HandleOfNumber(int number) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(number));
}

class WindowsClock : public Clock {
 public:
  std::uint32_t BiosTicks() override;
  void SleepOneTick() override;
  Wake SleepUntilTickOr(const SleepWatch& watch) override;
  std::int64_t CalendarSeconds() override;
  CivilDate Today() override;
  CivilTime TimeOfDayNow() override;
};

class WindowsConsole : public EditingConsole {
 public:
  explicit WindowsConsole(bool utf8)
      : EditingConsole(utf8), utf8_(utf8), screen_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  ~WindowsConsole() override { Flush(); }
  WaitWatch KeyWatch() override;
  bool Lost() override;
  bool OutputIsTerminal() override;

 protected:
  void WriteOut(const char* bytes, std::size_t length) override;
  int NextEntry(bool wait) override;

 private:
  static constexpr int kNoKey = -2;
  // Takes what input has come without waiting into keys_; with `wait`, waits until a key or the
  // end of input comes.
  void TakeInput(bool wait);
  bool TakeConsoleEvents(bool wait);
  // The game's bytes (as UTF-8 with "/UTF8") drawn on the console through its own calls.
  void DrawOnConsole(const char* bytes, std::size_t length);

  bool lost_ = false;
  int outputIsTerminal_ = -1;
  bool utf8_;
  Utf8Decoder decoder_;  // a character split between two writes
  ConsoleScreen screen_;
};

class WindowsSerialLibrary : public SerialLibrary {
 public:
  int Open(int port, int rxSize, int txSize) override;
  // A COM port handle the host opened (DOOR32 comm type 1): served as found, given back so.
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
  // The port's receive event while the receive queue has room (see windows/serial.cpp).
  WaitWatch LineWatch(int port, int mostWaiting) override;
  // True when the system has a device named COMn.
  bool HasPort(int port) override;
  const char* LastFailure() override { return failure_; }

  WindowsSerialLibrary();
  ~WindowsSerialLibrary() override;
  WindowsSerialLibrary(const WindowsSerialLibrary&) = delete;
  WindowsSerialLibrary& operator=(const WindowsSerialLibrary&) = delete;

  static constexpr int kMaxPorts = 64;

  // Gives every open line back as it is to be left; for the ends of the process that close
  // nothing.
  void GiveBackAll();

 private:
  struct Line;
  Line* Find(int port);
  int StartLine(int port, HANDLE handle, bool handedOver, int rxSize, int txSize);
  void PumpLine(Line& line);

  std::array<std::unique_ptr<Line>, kMaxPorts> lines_;
  char failure_[96] = "";
};

class WindowsProcess : public Process {
 public:
  void InstallBreakHandler() override;
  void HandConsoleToCaller() override;
  void HandBreakToHost() override;
  [[noreturn]] void Exit(int status) override;
  bool HangupSeen() override;
  bool EndRequested() override;
};

// Set when the console was closed (a hang-up) or the host asked the door to end; a wait that
// watches it ends at once. Manual-reset: it stays set.
HANDLE RunEndingEvent();
bool ConsoleClosed();
bool EndAsked();
// The handler of the console's control events, as the system calls it on a thread of its own.
BOOL WINAPI OnControlEvent(DWORD event);

// The console's modes found at the start, the game's keys mode, and the modes put back on
// every way out.
void StartConsoleModes(bool utf8);
void TakeBreakKeysAsKeysOnConsole();
void RestoreConsoleModes();
// True when standard input is a console (not a pipe or a file the host gave).
bool InputIsConsole();

// Gives back every serial line the services serve (see windows_serial.cpp).
void GiveBackWindowsSerialLines();

}  // namespace kx::platform
