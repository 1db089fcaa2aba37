// The caller's serial line: the library's operations, WaitTicks and OpenPort.
#include "terminal/serial.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "terminal/hangup.h"
#include "timekeeping/event_log.h"

namespace kx {

using platform::Sys;

int SerialOpen(int port, int rxSize, int txSize, int, int) {
  return Sys().serial->Open(port, rxSize, txSize);
}
int SerialSetLine(int port, const SerialLineParams& params) {
  return Sys().serial->SetLine(port, params);
}
int SerialPurgeIn(int port) {
  return Sys().serial->PurgeIn(port);
}
int SerialPurgeOut(int port) {
  return Sys().serial->PurgeOut(port);
}
int SerialOutQueued(int port, int& count) {
  return Sys().serial->OutQueued(port, count);
}
int SerialSend(int port, int length, const char* text, int& sent) {
  return Sys().serial->Send(port, length, text, sent);
}
int SerialReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  return Sys().serial->ReadChar(port, ch, waiting, errors);
}
int SerialInQueued(int port, int& count, std::uint16_t& errors) {
  return Sys().serial->InQueued(port, count, errors);
}
int SerialUartStatus(int port, int& lineStatus, int& modemStatus) {
  int status = Sys().serial->UartStatus(port);
  lineStatus = (status >> 8) & 0xFF;
  modemStatus = status & 0xFF;
  return status;
}
int SerialSetOption(int port, int option, int value) {
  return Sys().serial->SetOption(port, option, value);
}
int SerialClose(int port) {
  return Sys().serial->Close(port);
}
int SerialLineBytes(const char* text, int length) {
  return Sys().serial->LineBytes(text, length);
}
int SerialTextFitting(const char* text, int length, int room) {
  return Sys().serial->TextFitting(text, length, room);
}

std::uint32_t TicksElapsed(std::uint32_t start, std::uint32_t now) {
  if (now < start) return platform::kTicksPerDay - start + now;
  return now - start;
}

namespace {

// Sleeps that end before their tick, at most, in one tick: past them the rest of the tick is
// slept without watching, so nothing that keeps waking a sleep turns a wait into a spin.
constexpr int kMostEarlyWakesPerTick = 32;

// True when what woke the sleep ends the wait.
bool EndsTheWait(const WaitEnds& ends, int port) {
  if (ends.key) {
    int count = 0;
    std::uint16_t errors = 0;
    if (SerialInQueued(port, count, errors) == platform::kSerialOk && (count > 0 || errors != 0))
      return true;
  }
  if (ends.mostWaiting >= 0) {
    int waiting = 0;
    if (SerialOutQueued(port, waiting) == platform::kSerialOk && waiting <= ends.mostWaiting)
      return true;
  }
  return false;
}

// True when nothing waits to leave `port` (or no port is watched), so that a sleep has no bytes
// to move before its end: a line with a speed hands its output on a little at a time.
bool OutputStill(int port) {
  if (port <= 0) return true;
  int waiting = 0;
  return SerialOutQueued(port, waiting) != platform::kSerialOk || waiting == 0;
}

}  // namespace

void WaitTicks(int n) {
  WaitTicksUnless(n, WaitEnds{});
}

bool WaitTicksUnless(int n, const WaitEnds& ends) {
  return TicksWaitedUnless(n, ends) >= n;
}

int TicksWaitedUnless(int n, const WaitEnds& ends) {
  const std::uint32_t start = Sys().clock->BiosTicks();
  const int port = callerInfo.remote ? callerInfo.portNumber : 0;
  std::uint32_t tickOfWakes = start;
  int earlyWakes = 0;
  // What the line brings is looked at first, and then after each sleep the line ended.
  bool lineNews = true;
  for (;;) {
    // A wait is where the host's hang-up is noticed when nothing else is read or written, and
    // where what the line gathered leaves.
    CheckHostHangup();
    Sys().serial->Pump();
    const std::uint32_t now = Sys().clock->BiosTicks();
    const int elapsed = static_cast<int>(TicksElapsed(start, now));
    if (elapsed >= n) return n;
    if (lineNews && EndsTheWait(ends, port)) return elapsed;
    lineNews = false;
    if (now != tickOfWakes) {
      tickOfWakes = now;
      earlyWakes = 0;
    }
    platform::SleepWatch watch;
    if (earlyWakes < kMostEarlyWakesPerTick) {
      watch.port = port;
      watch.mostWaiting = ends.mostWaiting;
      watch.console = ends.consoleKey != nullptr;
      watch.saves = ends.gameSaved != nullptr;
      if (ends.key && OutputStill(port)) watch.ticks = n - elapsed;
    }
    platform::Wake wake = Sys().clock->SleepUntilTickOr(watch);
    if (wake == platform::Wake::kTick) continue;
    earlyWakes++;
    if (wake == platform::Wake::kConsole && ends.consoleKey) ends.consoleKey();
    // What the save called for took its time: a key may have come meanwhile.
    if (wake == platform::Wake::kSaved && ends.gameSaved) {
      ends.gameSaved();
      lineNews = true;
    }
    if (wake == platform::Wake::kLine) lineNews = true;
  }
}

namespace {

// The reason the library gives, or its status number when it gives none.
void TellPortFailure(int status) {
  char what[64];
  std::snprintf(what, sizeof what, "cannot open the caller's port %s", callerInfo.portName);
  char statusText[32];
  const char* reason = Sys().serial->LastFailure();
  if (!reason) {
    std::snprintf(statusText, sizeof statusText, "status %d", status);
    reason = statusText;
  }
  TellFailure(what, reason);
}

// SetLine's status for a speed the line cannot be set to.
constexpr int kSpeedNotSet = 14;

// The listed speed nearest the caller's, the slower of two as near: a modern host may name a
// speed such as 38400 or 115200, which the line cannot be set to.
std::int16_t NearestLineSpeed(std::int32_t baud) {
  std::int16_t nearest = platform::kLineSpeeds[0];
  for (std::int16_t speed : platform::kLineSpeeds) {
    std::int64_t offBy = std::abs(static_cast<std::int64_t>(baud) - speed);
    if (offBy < std::abs(static_cast<std::int64_t>(baud) - nearest)) nearest = speed;
  }
  return nearest;
}

bool HandedSerialLine() {
  return callerInfo.lineKind == LineKind::kSerialDevice && callerInfo.lineHandle != kNoLineHandle;
}

// 8N1, CTS flow control, at the caller's speed when the line can be set to it (a drop file's
// 38400 or 115200 on a system that has them), else at the listed speed nearest his.
void SetUpLine() {
  SerialLineParams params{};
  params.baud = callerInfo.baudRate;
  params.parity = 0;
  params.dataBits = 8;
  params.stopBits = 1;
  params.obeyXonXoff = 0;
  params.sendXonXoff = 0;
  params.stripBit7 = 0;
  params.setBit7 = 0;
  params.ctsFlow = 1;
  params.breakMs = 250;
  if (SerialSetLine(callerInfo.portNumber, params) != kSpeedNotSet) return;
  params.baud = NearestLineSpeed(callerInfo.baudRate);
  SerialSetLine(callerInfo.portNumber, params);
}

// The one place where the caller's line meets what carries it, as the drop file describes it:
// the status of opening it as the port `portNumber`. A serial device is the one the door opens
// itself (COMn) or the one the host opened and handed over; a telnet socket is served by the
// telnet backend, which takes the serial library's place for the rest of the run, so nothing
// above these operations knows which of them carries the caller.
int OpenCallerLine() {
  const CallerInfo& c = callerInfo;
  switch (c.lineKind) {
    case LineKind::kSerialDevice:
      if (c.lineHandle == kNoLineHandle) return SerialOpen(c.portNumber, 128, 256, 0, 0);
      return Sys().serial->Adopt(c.portNumber, c.lineHandle, 128, 256);
    case LineKind::kTelnetSocket:
      Sys().serial = Sys().telnet;
      return Sys().serial->Adopt(c.portNumber, c.lineHandle, 128, 256);
    case LineKind::kConsole:
      return platform::kSerialNoSuchPort;
  }
  return platform::kSerialNoSuchPort;
}

}  // namespace

void OpenPort() {
  int status = OpenCallerLine();
  if (status != platform::kSerialOk && status != platform::kSerialAlreadyOpen) {
    TellPortFailure(status);
    char message[64];
    std::snprintf(message, sizeof message, "%s comm port failure [%d:0/0]", callerInfo.portName,
                  status);
    LogEvent(message);
    platform::EndProcess(0);
  }
  // A serial line the host opened and handed over is set up as the host keeps it (its speed,
  // flow control and modem lines): the door only reads and writes its bytes.
  if (!HandedSerialLine()) SetUpLine();
  SerialPurgeIn(callerInfo.portNumber);
}

}  // namespace kx
