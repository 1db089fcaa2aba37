// The process's console control events and its end. Ctrl-C and Ctrl-Break are the sysop's break
// (the run ends at once, nothing saved) until the console is the caller's or no sysop watches
// it; then, like a console close, a logoff or a shutdown, they end the run as a hang-up, saved.
// Every way out gives the caller's line and the console back as they were found.
#include <atomic>
#include <cstdlib>

#include "platform/windows/services.h"

namespace kx::platform {
namespace {

std::atomic<bool> closed{false};
std::atomic<bool> endAsked{false};
std::atomic<bool> breakEndsRun{false};  // an interrupt is a request to end, not the break

void PutEverythingBack() {
  GiveBackWindowsSerialLines();
  RestoreConsoleModes();
}

}  // namespace

// Runs on a thread of its own. Once the run is told to end, the handler keeps that thread
// waiting: the system ends the process when a handler of a close returns, and the game is to
// end it itself, after its save.
BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!breakEndsRun) {
        PutEverythingBack();
        ExitProcess(0);
      }
      endAsked = true;
      SetEvent(RunEndingEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
      closed = true;
      SetEvent(RunEndingEvent());
      Sleep(INFINITE);
      return TRUE;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      endAsked = true;
      SetEvent(RunEndingEvent());
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

HANDLE RunEndingEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool ConsoleClosed() {
  return closed;
}

bool EndAsked() {
  return endAsked;
}

void WindowsProcess::InstallBreakHandler() {
  RunEndingEvent();
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void WindowsProcess::HandConsoleToCaller() {
  TakeBreakKeysAsKeysOnConsole();
  HandBreakToHost();
}

void WindowsProcess::HandBreakToHost() {
  breakEndsRun = true;
}

void WindowsProcess::Exit(int status) {
  Sys().console->Flush();
  PutEverythingBack();
  std::exit(status);
}

bool WindowsProcess::HangupSeen() {
  return closed;
}

bool WindowsProcess::EndRequested() {
  return endAsked;
}

}  // namespace kx::platform
