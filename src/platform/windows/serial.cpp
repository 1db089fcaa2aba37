// COM ports over the Windows communications API. Port n is \\.\COMn. The receive and transmit
// queues live here, as they did in the interrupt-driven library of the PC; every call, and Pump
// whenever a wait wakes, moves bytes between the queues and the driver: reads take only what the
// driver holds (the read time-outs make them return at once), writes hand on only what keeps the
// driver's own queue short (about two ticks of the line's speed). The driver's share counts as
// waiting, so a drained queue means the bytes have left and a held line (CTS low) fills the
// queue to 255 and keeps it there. Carrier detect and the modem status are the driver's, whose
// bits are the UART's own; its line errors become the error word's bits.
//
// A port handle the host opened and handed over (DOOR32 comm type 1) keeps the speed and flow
// control the host set; its time-outs and event mask are the door's while it serves it, and it is
// given back with them as found, never closed, its modem lines never lowered.
//
// A sleeping door is woken at once by a byte the caller sends (LineWatch): an overlapped
// WaitCommEvent for EV_RXCHAR stays pending on the port, and its event joins the objects the
// wait waits on. That needs a handle opened for overlapped calls: a port the door opens is opened
// so, a host's handle is used so when it was opened so. A host's synchronous handle is woken by
// the ticks alone, as is a driver that cannot wait for the port's events (a wait it ends at once
// with nothing): a second handle of the host's port would run the port driver's close on the
// host's line when it is closed, and a wait on a synchronous handle holds every other call on it.
#include <winternl.h>

#include <algorithm>
#include <cstdio>

#include "platform/serial_queues.h"
#include "platform/transmit_queue.h"
#include "platform/windows/services.h"

namespace kx::platform {
namespace {

constexpr int kBadBaud = 14;
constexpr int kBadParity = 24;
constexpr int kBadDataBits = 34;
constexpr int kBadStopBits = 44;

constexpr int kDriverQueueFloor = 16;

// About two ticks of the line at its speed (ten bits a character, 18.2 ticks a second).
int DriverQueueLimit(int baud) {
  return std::max(kDriverQueueFloor, baud / 91);
}

// Reads return at once with what the driver holds; a write that a held line stops gives up after
// a tick, with what it wrote.
COMMTIMEOUTS DoorTimeouts() {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 55;
  return t;
}

std::uint16_t ErrorBitsOf(DWORD errors) {
  std::uint16_t bits = 0;
  if (errors & CE_RXOVER) bits |= kErrRxOverflow;
  if (errors & CE_OVERRUN) bits |= kErrOverrun;
  if (errors & CE_RXPARITY) bits |= kErrParity;
  if (errors & CE_FRAME) bits |= kErrFraming;
  if (errors & CE_BREAK) bits |= kErrBreak;
  return bits;
}

// True when `handle` was opened for overlapped calls (with neither of the synchronous modes), as
// the file's mode tells; false when that cannot be told.
bool OpenedForOverlappedCalls(HANDLE handle) {
  using QueryFile = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, ULONG);
  constexpr ULONG kFileModeInformation = 16;
  constexpr ULONG kSynchronousModes = 0x10 | 0x20;  // FILE_SYNCHRONOUS_IO_ALERT, _NONALERT
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto query = ntdll ? reinterpret_cast<QueryFile>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")))
                     : nullptr;
  IO_STATUS_BLOCK io{};
  ULONG mode = 0;
  return query && query(handle, &io, &mode, sizeof mode, kFileModeInformation) >= 0 &&
         !(mode & kSynchronousModes);
}

WindowsSerialLibrary* servingLibrary = nullptr;  // the library whose lines a way out gives back

}  // namespace

struct WindowsSerialLibrary::Line : SerialQueues {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool handedOver = false;
  bool gone = false;              // the driver no longer answers: the device went away
  bool overlapped = false;        // the handle takes overlapped calls
  HANDLE transferDone = nullptr;  // the event of an overlapped read or write
  OVERLAPPED receiveWait{};       // the pending WaitCommEvent for a byte; its event is watched
  DWORD receiveEvents = 0;        // what the pending WaitCommEvent saw
  bool receiveWaitPending = false;
  bool receiveWatchable = false;  // false: the ticks alone wake a sleep on this line
  DWORD foundMask = 0;
  COMMTIMEOUTS foundTimeouts{};
  int baud = 38400;
  int driverHeld = 0;
  int linesAtClose = 0;
  bool setBit7 = false;

  ~Line();
  // Reads or writes up to `count` bytes, overlapped or not as the handle takes them; `moved` is
  // how many moved. False when the driver refused.
  bool Transfer(bool write, unsigned char* bytes, DWORD count, DWORD& moved);
  // Asks the driver for EV_RXCHAR alone; the watch is armed at the first sleep.
  void StartReceiveWatch();
  // Has a WaitCommEvent for a byte pending, one that ends when a byte comes after this call.
  // False when the driver cannot wait so: the ticks wake the sleeps from then on.
  bool ArmReceiveWatch();
  // Ends the pending wait and gives the port back its event mask as found.
  void StopReceiveWatch(bool waitForTheEnd);
};

WindowsSerialLibrary::Line::~Line() {
  if (receiveWaitPending) StopReceiveWatch(true);  // the driver writes into receiveWait until then
  if (transferDone) CloseHandle(transferDone);
  if (receiveWait.hEvent) CloseHandle(receiveWait.hEvent);
}

bool WindowsSerialLibrary::Line::Transfer(bool write, unsigned char* bytes, DWORD count,
                                          DWORD& moved) {
  moved = 0;
  if (!overlapped)
    return write ? WriteFile(handle, bytes, count, &moved, nullptr)
                 : ReadFile(handle, bytes, count, &moved, nullptr);
  if (!transferDone) transferDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!transferDone) return false;
  OVERLAPPED io{};
  io.hEvent = transferDone;
  BOOL done = write ? WriteFile(handle, bytes, count, nullptr, &io)
                    : ReadFile(handle, bytes, count, nullptr, &io);
  if (!done && GetLastError() != ERROR_IO_PENDING) return false;
  // The door's time-outs end a read at once and a held write within a tick.
  return GetOverlappedResult(handle, &io, &moved, TRUE);
}

void WindowsSerialLibrary::Line::StartReceiveWatch() {
  receiveWait.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  receiveWatchable =
      receiveWait.hEvent && GetCommMask(handle, &foundMask) && SetCommMask(handle, EV_RXCHAR);
}

bool WindowsSerialLibrary::Line::ArmReceiveWatch() {
  if (!receiveWatchable) return false;
  if (receiveWaitPending) {
    if (!HasOverlappedIoCompleted(&receiveWait)) return true;
    DWORD size = 0;
    receiveWaitPending = false;
    // A wait that ends without the byte it waits for is a driver that cannot wait for one (wine's
    // on a pseudo-terminal ends each at once): waiting on it again would wake every sleep at once.
    if (!GetOverlappedResult(handle, &receiveWait, &size, FALSE) || !(receiveEvents & EV_RXCHAR)) {
      receiveWatchable = false;
      return false;
    }
  }
  // A wait that ends at once saw a byte that came before it; the next one waits for news.
  for (int tries = 0; tries < 2; ++tries) {
    ResetEvent(receiveWait.hEvent);
    receiveEvents = 0;
    const BOOL done = WaitCommEvent(handle, &receiveEvents, &receiveWait);
    if (done && (receiveEvents & EV_RXCHAR)) continue;
    if (done || GetLastError() != ERROR_IO_PENDING) {
      receiveWatchable = false;
      return false;
    }
    receiveWaitPending = true;
    return true;
  }
  return true;  // bytes keep coming: the event is set, the sleep ends at once
}

void WindowsSerialLibrary::Line::StopReceiveWatch(bool waitForTheEnd) {
  if (!receiveWait.hEvent) return;
  SetCommMask(handle, foundMask);  // which ends a pending WaitCommEvent
  if (!receiveWaitPending || !waitForTheEnd) return;
  DWORD size = 0;
  if (WaitForSingleObject(receiveWait.hEvent, 1000) != WAIT_OBJECT_0)
    CancelIoEx(handle, &receiveWait);
  GetOverlappedResult(handle, &receiveWait, &size, TRUE);
  receiveWaitPending = false;
}

WindowsSerialLibrary::WindowsSerialLibrary() {
  servingLibrary = this;
}

WindowsSerialLibrary::~WindowsSerialLibrary() {
  if (servingLibrary == this) servingLibrary = nullptr;
}

void GiveBackWindowsSerialLines() {
  if (servingLibrary) servingLibrary->GiveBackAll();
}

WindowsSerialLibrary::Line* WindowsSerialLibrary::Find(int port) {
  if (port < 1 || port > kMaxPorts) return nullptr;
  return lines_[static_cast<std::size_t>(port - 1)].get();
}

// COM ports are the system's own names here, which a sysop cannot link as he does on Linux: a
// port the system names is the one a caller may be on; one it does not name carries no caller.
bool WindowsSerialLibrary::HasPort(int port) {
  if (port < 1 || port > kMaxPorts) return false;
  char name[16];
  std::snprintf(name, sizeof name, "COM%d", port);
  char target[512];
  return QueryDosDeviceA(name, target, sizeof target) != 0;
}

int WindowsSerialLibrary::Open(int port, int rxSize, int txSize) {
  if (port < 1 || port > kMaxPorts) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (Find(port)) return kSerialAlreadyOpen;
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\COM%d", port);
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    std::snprintf(failure_, sizeof failure_, "%s: error %lu", path, GetLastError());
    return kSerialNoSuchPort;
  }
  return StartLine(port, handle, false, rxSize, txSize);
}

int WindowsSerialLibrary::Adopt(int port, int descriptor, int rxSize, int txSize) {
  if (port < 1 || port > kMaxPorts) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (Find(port)) return kSerialAlreadyOpen;
  return StartLine(port, HandleOfNumber(descriptor), true, rxSize, txSize);
}

int WindowsSerialLibrary::StartLine(int port, HANDLE handle, bool handedOver, int rxSize,
                                    int txSize) {
  auto line = std::make_unique<Line>();
  line->handle = handle;
  line->handedOver = handedOver;
  line->overlapped = !handedOver || OpenedForOverlappedCalls(handle);
  DCB state{};
  state.DCBlength = sizeof state;
  COMMTIMEOUTS door = DoorTimeouts();
  if (!GetCommState(handle, &state) || !GetCommTimeouts(handle, &line->foundTimeouts) ||
      !SetCommTimeouts(handle, &door)) {
    std::snprintf(failure_, sizeof failure_, "port handle %d: error %lu", NumberOfHandle(handle),
                  GetLastError());
    if (!handedOver) CloseHandle(handle);
    return kSerialNoSuchPort;
  }
  line->baud = static_cast<int>(state.BaudRate);
  line->SetSizes(rxSize, txSize);
  if (line->overlapped) line->StartReceiveWatch();
  lines_[static_cast<std::size_t>(port - 1)] = std::move(line);
  return kSerialOk;
}

void WindowsSerialLibrary::PumpLine(Line& line) {
  if (line.gone) return;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(line.handle, &errors, &status)) {
    line.gone = true;  // a device pulled out, a port the host closed: the line dropped
    line.errors |= kErrBreak;
    line.tx.clear();
    return;
  }
  line.errors |= ErrorBitsOf(errors);
  std::size_t room = line.rxCapacity - std::min(line.rxCapacity, line.rx.size());
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(room, status.cbInQue));
  if (want > 0) {
    unsigned char bytes[256];
    DWORD got = 0;
    want = std::min<DWORD>(want, sizeof bytes);
    if (line.Transfer(false, bytes, want, got)) line.rx.insert(line.rx.end(), bytes, bytes + got);
  }
  int driverRoom = DriverQueueLimit(line.baud) - static_cast<int>(status.cbOutQue);
  int hand = std::min(driverRoom, static_cast<int>(line.tx.size()));
  line.driverHeld = static_cast<int>(status.cbOutQue);
  if (hand > 0) {
    unsigned char bytes[512];
    hand = std::min(hand, static_cast<int>(sizeof bytes));
    std::copy_n(line.tx.begin(), hand, bytes);
    if (line.setBit7)
      for (int i = 0; i < hand; ++i) bytes[i] |= 0x80;
    DWORD put = 0;
    if (line.Transfer(true, bytes, static_cast<DWORD>(hand), put) || put > 0) {
      line.tx.erase(line.tx.begin(), line.tx.begin() + put);
      line.driverHeld += static_cast<int>(put);
    }
  }
}

int WindowsSerialLibrary::SetLine(int port, const SerialLineParams& params) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  if (params.baud <= 0) return kBadBaud;
  if (params.parity < 0 || params.parity > 2) return kBadParity;
  if (params.dataBits < 5 || params.dataBits > 8) return kBadDataBits;
  if (params.stopBits != 1 && params.stopBits != 2) return kBadStopBits;
  DCB state{};
  state.DCBlength = sizeof state;
  if (!GetCommState(line->handle, &state)) return kSerialNoSuchPort;
  state.BaudRate = static_cast<DWORD>(params.baud);
  state.fBinary = TRUE;
  state.ByteSize = static_cast<BYTE>(params.dataBits);
  static constexpr BYTE kParities[] = {NOPARITY, ODDPARITY, EVENPARITY};
  state.Parity = kParities[params.parity];
  state.fParity = params.parity != 0;
  state.StopBits = params.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  state.fOutX = params.obeyXonXoff != 0;
  state.fInX = params.sendXonXoff != 0;
  state.fOutxCtsFlow = params.ctsFlow != 0;
  state.fRtsControl = params.ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  state.fDtrControl = DTR_CONTROL_ENABLE;
  if (!SetCommState(line->handle, &state)) return kBadBaud;  // a speed the port has not
  line->baud = params.baud;
  line->setBit7 = params.setBit7 != 0;
  return kSerialOk;
}

int WindowsSerialLibrary::PurgeIn(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->rx.clear();
  PurgeComm(line->handle, PURGE_RXCLEAR);
  PumpLine(*line);
  return kSerialOk;
}

int WindowsSerialLibrary::PurgeOut(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->tx.clear();
  PurgeComm(line->handle, PURGE_TXCLEAR);
  line->driverHeld = 0;
  return kSerialOk;
}

int WindowsSerialLibrary::OutQueued(int port, int& count) {
  count = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  count = line->Waiting(line->driverHeld);
  return kSerialOk;
}

int WindowsSerialLibrary::Send(int port, int length, const char* text, int& sent) {
  sent = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  int status = line->Queue(length, text, line->driverHeld, !line->gone, sent);
  PumpLine(*line);
  return status;
}

int WindowsSerialLibrary::ReadChar(int port, unsigned char& ch, int& waiting,
                                   std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  return line->TakeKey(ch, waiting, errors, line->gone ? kErrBreak : 0);
}

int WindowsSerialLibrary::InQueued(int port, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  line->Count(count, errors);
  return kSerialOk;
}

int WindowsSerialLibrary::UartStatus(int port) {
  Line* line = Find(port);
  if (!line) return 0;
  PumpLine(*line);
  DWORD modem = 0;
  if (line->gone || !GetCommModemStatus(line->handle, &modem)) modem = 0;
  bool empty = line->tx.empty() && line->driverHeld == 0;
  int status = empty ? kLineHoldingEmpty | kLineTransmitterEmpty : 0;
  // MS_CTS_ON, MS_DSR_ON, MS_RING_ON and MS_RLSD_ON are the UART's own modem status bits.
  return status * 256 + static_cast<int>(modem & 0xF0);
}

int WindowsSerialLibrary::SetOption(int port, int option, int value) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  PumpLine(*line);
  if (option == kOptionLinesAtClose) line->linesAtClose = value & 3;
  return kSerialOk;
}

int WindowsSerialLibrary::Close(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->StopReceiveWatch(true);
  SetCommTimeouts(line->handle, &line->foundTimeouts);
  if (!line->handedOver) {
    // A port the door opened drops the lines it is not asked to keep up; the host's keeps its.
    if (!(line->linesAtClose & 1)) EscapeCommFunction(line->handle, CLRDTR);
    if (!(line->linesAtClose & 2)) EscapeCommFunction(line->handle, CLRRTS);
    CloseHandle(line->handle);
  }
  lines_[static_cast<std::size_t>(port - 1)].reset();
  return kSerialOk;
}

// A sleep wakes for a byte while the receive queue has room: at once when the driver holds one
// already, else by the pending WaitCommEvent's event. The look at the driver's queue comes after
// the wait is armed, so a byte landing between the two is never slept through.
WaitWatch WindowsSerialLibrary::LineWatch(int port, int) {
  WaitWatch watch;
  Line* line = Find(port);
  if (!line || line->gone || line->rx.size() >= line->rxCapacity || !line->ArmReceiveWatch())
    return watch;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(line->handle, &errors, &status)) return watch;
  line->errors |= ErrorBitsOf(errors);
  if (status.cbInQue > 0) {
    watch.ready = true;
    return watch;
  }
  watch.descriptor = NumberOfHandle(line->receiveWait.hEvent);
  watch.input = true;
  return watch;
}

void WindowsSerialLibrary::Pump() {
  for (auto& line : lines_)
    if (line) PumpLine(*line);
}

void WindowsSerialLibrary::GiveBackAll() {
  for (auto& line : lines_)
    if (line && line->handedOver) {
      line->StopReceiveWatch(false);
      SetCommTimeouts(line->handle, &line->foundTimeouts);
    }
}

}  // namespace kx::platform
