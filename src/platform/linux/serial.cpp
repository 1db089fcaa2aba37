// Serial ports over termios. The receive and transmit queues live here, as they did in the
// interrupt-driven library of the PC; every call, and Pump whenever a wait wakes, moves bytes
// between the queues and the device with non-blocking reads and writes, once per call: the
// output operations hand on what waits, the others take what arrived too. A read or write that
// finds the line hung up says so; a look with poll is made only where no read is made.
//
// Output is handed to the kernel only while its own output queue is short (about two ticks of
// the line's speed), so the bytes waiting to leave stay countable. The kernel's share is part of
// the transmit queue: SerialOutQueued is what the layer holds plus what the kernel still has to
// send, never more than the queue's 255, and SerialSend takes only the room left beside both. So
// a drained queue means the bytes have left the port, and a held line (CTS low) fills the queue
// to 255 and keeps it there.
//
// A sleeping door is woken at once by the line (LineWatch): for a byte while the receive queue
// has room, for room in the kernel once it refused output, and, on a line with a speed, when the
// bytes the waiter waits to see leave will have left at that speed.
//
// Input is taken from the kernel only as far as the receive queue has room; the rest waits in
// the kernel (which holds the sender back with RTS when flow control is on) instead of being
// lost.
//
// A device that reports no modem lines is a pseudo-terminal: its carrier is "the other side is
// still open", and what the kernel holds for it has already reached the other side.
//
// A line the BBS host opened and handed over (its descriptor) is served as a device the layer
// opened, except that the descriptor stays the host's: it keeps the speed, flow control and HUPCL
// the host set, is made raw and non-blocking while the door serves it, and is given back with its
// flags and settings as they were found (at close, and when the process ends without closing
// it), never closed; its modem lines are never lowered.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/linux/services.h"
#include "platform/serial_queues.h"
#include "platform/transmit_queue.h"

namespace kx::platform {
namespace {

// Status numbers of a line setting out of range.
constexpr int kBadBaud = 14;
constexpr int kBadParity = 24;
constexpr int kBadDataBits = 34;
constexpr int kBadStopBits = 44;
constexpr int kBadObeyXonXoff = 54;
constexpr int kBadSendXonXoff = 64;
constexpr int kBadStripBit7 = 74;
constexpr int kBadSetBit7 = 84;
constexpr int kBadCtsFlow = 94;
constexpr int kBadBreak = 104;

// The fewest bytes handed to the kernel at a time, whatever the speed.
constexpr int kKernelQueueFloor = 16;

// A reading of the kernel's output count stays good this long: within it the device sends at
// most a byte or two, so the count read is at most that high, and room is never overstated.
constexpr std::int64_t kKernelReadingLife = 1000000;  // nanoseconds

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Speed {
  int baud;
  speed_t code;
};

// Every speed the system can set a line to.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

bool SpeedCode(int baud, speed_t& code) {
  for (const Speed& s : kSpeeds) {
    if (s.baud == baud) {
      code = s.code;
      return true;
    }
  }
  return false;
}

// The bits per second of a termios speed, for one the sysop or the host set before us.
int BaudOf(speed_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 38400;
}

// About two ticks of the line at its speed (ten bits a character, 18.2 ticks a second).
int KernelQueueLimit(int baud) {
  return std::max(kKernelQueueFloor, baud / 91);
}

// Raw bytes both ways, 8N1, no echo, no signals, no translation. The speed, hardware flow
// control, CLOCAL and HUPCL are left to the caller.
void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

bool IsFlag(std::int16_t value) {
  return value == 0 || value == 1;
}

// What each open line is given back as when the process ends without closing it (the sysop's
// break, an end at once): a handed line's settings and file status flags as the host left them,
// a device opened here its settings as found, with HUPCL as the door last chose. Plain records
// with a flag, so a signal handler may read them.
struct GiveBack {
  volatile std::sig_atomic_t kept = 0;
  int fd = -1;
  termios settings{};
  int flags = -1;  // a handed descriptor's flags; -1 for a device opened here
};

GiveBack giveBacks[LinuxSerialLibrary::kMaxPorts];

void KeepForGiveBack(int port, int fd, const termios& settings, int flags) {
  GiveBack& back = giveBacks[port - 1];
  back.kept = 0;
  back.fd = fd;
  back.settings = settings;
  back.flags = flags;
  back.kept = 1;
}

void ForgetGiveBack(int port) {
  giveBacks[port - 1].kept = 0;
}

}  // namespace

int ModemStatusOf(int lines) {
  int status = 0;
  if (lines & TIOCM_CAR) status |= kModemCarrierDetect;
  if (lines & TIOCM_RNG) status |= kModemRing;
  if (lines & TIOCM_DSR) status |= kModemDsr;
  if (lines & TIOCM_CTS) status |= kModemCts;
  return status;
}

void GiveBackSerialLines() {
  for (GiveBack& back : giveBacks) {
    if (!back.kept) continue;
    ::tcsetattr(back.fd, TCSANOW, &back.settings);
    if (back.flags >= 0) ::fcntl(back.fd, F_SETFL, back.flags);
  }
}

struct LinuxSerialLibrary::Line : SerialQueues {
  int fd = -1;
  bool handed = false;      // the host opened fd: it is never closed here
  int foundFlags = 0;       // a handed descriptor's file status flags, put back at close
  termios found{};          // the device's settings when it was opened, put back at close
  bool modemLines = false;  // TIOCMGET works: a serial device with DCD, DSR, CTS and RI
  bool countersWork = false;
  serial_icounter_struct counters{};
  bool hungUp = false;
  int kernelLimit = kKernelQueueFloor;
  int baud = 38400;
  int linesAtClose = 0;  // bit 0 DTR, bit 1 RTS stay raised at close
  bool setBit7 = false;
  bool refused = false;  // the last write found the kernel full
  int kernelQueued = 0;  // the kernel's count as last read, and the bytes written since
  std::int64_t kernelReadAt = INT64_MIN / 2;
  int dueWaiting = -1;  // what waited when a moment of OutputDue was last set, -1 for none

  static constexpr std::size_t kWriteSize = 512;

  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() {
    if (handed) {
      ::fcntl(fd, F_SETFL, foundFlags);
    } else if (fd >= 0) {
      ::close(fd);
    }
  }

  // What the interrupts did: take what arrived, hand on what waits, note line errors.
  void Pump() {
    PumpInput();
    PumpOutput();
  }

  // Takes what arrived and the line errors. A full receive queue makes no read, so a poll looks
  // for the hang-up a read would have reported.
  void PumpInput() {
    if (!hungUp) Receive();
    if (!hungUp && rx.size() >= rxCapacity) WatchForHangUp();
    if (!hungUp && countersWork) CollectLineErrors();
    NoteHangUp();
  }

  // Hands on what waits, as far as the device takes it.
  void PumpOutput() {
    if (!hungUp) Transmit();
    NoteHangUp();
  }

  // A dropped line reads as a break for as long as it stays down; nothing can leave.
  void NoteHangUp() {
    if (!hungUp) return;
    errors |= kErrBreak;
    tx.clear();
  }

  void Receive() {
    while (rx.size() < rxCapacity) {
      unsigned char buffer[256];
      std::size_t want = std::min(sizeof buffer, rxCapacity - rx.size());
      ssize_t got = ::read(fd, buffer, want);
      if (got > 0) {
        rx.insert(rx.end(), buffer, buffer + got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      hungUp = true;  // 0 or EIO: the device hung up
      return;
    }
  }

  // Bytes the kernel still has to send; 0 where it cannot tell, and on a pseudo-terminal, whose
  // kernel queue is the other side's input, already sent. A recent reading is used again.
  int KernelQueued() {
    if (!modemLines) return 0;
    std::int64_t now = MonotonicNanoseconds();
    if (now - kernelReadAt < kKernelReadingLife) return kernelQueued;
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
    kernelQueued = queued;
    kernelReadAt = now;
    return queued;
  }

  void Transmit() {
    while (!tx.empty()) {
      std::size_t count = std::min(tx.size(), kWriteSize);
      if (modemLines) {
        int allowance = kernelLimit - KernelQueued();
        if (allowance <= 0) {
          refused = false;  // held back by the allowance: the kernel itself has room
          return;
        }
        count = std::min(count, static_cast<std::size_t>(allowance));
      }
      unsigned char buffer[kWriteSize];
      std::copy_n(tx.begin(), count, buffer);
      if (setBit7)
        for (std::size_t i = 0; i < count; ++i) buffer[i] |= 0x80;
      ssize_t put = ::write(fd, buffer, count);
      if (put > 0) {
        tx.erase(tx.begin(), tx.begin() + put);
        kernelQueued += static_cast<int>(put);  // the reading stays an upper bound
        refused = false;
        continue;
      }
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        refused = true;  // the kernel is full
        return;
      }
      hungUp = true;
      return;
    }
    refused = false;
  }

  void WatchForHangUp() {
    pollfd device{fd, 0, 0};
    if (::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL)))
      hungUp = true;
  }

  // Nanoseconds until no more than `mostWaiting` bytes wait, at the line's speed; -1 when that
  // cannot be told. A moment that passed with nothing gone (a held line) is not set again
  // before the next tick, so a line that stops never wakes a door more than twice a tick.
  std::int64_t OutputDue(int mostWaiting) {
    int waiting =
        TransmitWaiting(static_cast<int>(tx.size()), DriverShare(), static_cast<int>(txCapacity));
    if (waiting <= mostWaiting) return 0;
    if (dueWaiting >= 0 && waiting >= dueWaiting) {
      dueWaiting = -1;
      return -1;
    }
    dueWaiting = waiting;
    return static_cast<std::int64_t>(waiting - mostWaiting) * 10 * 1000000000 / baud;
  }

  // Parity, framing, overrun and break as the serial driver counts them, where it does; an
  // overflow of the kernel's receive buffer lost bytes like an overflowing receive queue.
  void CollectLineErrors() {
    serial_icounter_struct now{};
    if (::ioctl(fd, TIOCGICOUNT, &now) != 0) return;
    if (now.parity != counters.parity) errors |= kErrParity;
    if (now.overrun != counters.overrun) errors |= kErrOverrun;
    if (now.frame != counters.frame) errors |= kErrFraming;
    if (now.brk != counters.brk) errors |= kErrBreak;
    if (now.buf_overrun != counters.buf_overrun) errors |= kErrRxOverflow;
    counters = now;
  }

  int ModemStatus() const {
    if (!modemLines) return ModemStatusWithoutModemLines(!hungUp);
    int bits = 0;
    if (hungUp || ::ioctl(fd, TIOCMGET, &bits) != 0) return 0;
    return ModemStatusOf(bits);
  }

  // The kernel's share of the transmit queue; a hung-up line sends nothing, so it holds none.
  int DriverShare() { return hungUp ? 0 : KernelQueued(); }

  int LineStatus() {
    if (!tx.empty()) return 0;
    if (!hungUp && KernelQueued() > 0) return kLineHoldingEmpty;
    return kLineHoldingEmpty | kLineTransmitterEmpty;
  }

  // HUPCL drops DTR and RTS when the device is closed; it is cleared when either is to stay up.
  // A handed line is never closed here: its HUPCL stays as the host set it.
  void ApplyHangUpOnClose(termios& t) const {
    if (handed) return;
    if (linesAtClose == 0)
      t.c_cflag |= HUPCL;
    else
      t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  }
};

LinuxSerialLibrary::LinuxSerialLibrary() = default;
LinuxSerialLibrary::~LinuxSerialLibrary() = default;

LinuxSerialLibrary::Line* LinuxSerialLibrary::Find(int port) {
  if (port < 1 || port > kMaxPorts) return nullptr;
  return lines_[static_cast<std::size_t>(port - 1)].get();
}

int LinuxSerialLibrary::OpenFailed(const char* path, int error) {
  std::snprintf(failure_, sizeof failure_, "%s: %s", path, std::strerror(error));
  return kSerialNoSuchPort;
}

namespace {

using PortPath = char[32];

// Port n is "COMn" in the game directory, the sysop's link to the device of his choice. Never
// the machine's n-th UART on a guess: hosts that write COM1 for a caller they relay through
// standard input and output would have the game sent to a port nobody is on.
void PathOfPort(int port, PortPath& path) {
  std::snprintf(path, sizeof path, "COM%d", port);
}

}  // namespace

bool LinuxSerialLibrary::HasPort(int port) {
  PortPath path;
  PathOfPort(port, path);
  struct stat entry;
  return ::lstat(path, &entry) == 0;  // a link, even one that leads nowhere, is the sysop's word
}

int LinuxSerialLibrary::Open(int port, int rxSize, int txSize) {
  if (port < 1 || port > kMaxPorts) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (Find(port)) return kSerialAlreadyOpen;
  PortPath path;
  PathOfPort(port, path);

  auto line = std::make_unique<Line>();
  do {
    line->fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (line->fd < 0 && errno == EINTR);
  if (line->fd < 0) return OpenFailed(path, errno);
  return StartLine(port, std::move(line), path, rxSize, txSize);
}

int LinuxSerialLibrary::Adopt(int port, int descriptor, int rxSize, int txSize) {
  if (port < 1 || port > kMaxPorts) {
    std::snprintf(failure_, sizeof failure_, "no port %d", port);
    return kSerialNoSuchPort;
  }
  if (Find(port)) return kSerialAlreadyOpen;
  char what[32];
  std::snprintf(what, sizeof what, "descriptor %d", descriptor);
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) return OpenFailed(what, errno);
  termios probe;
  if (::tcgetattr(descriptor, &probe) != 0) return OpenFailed(what, errno);
  auto line = std::make_unique<Line>();
  line->fd = descriptor;
  line->handed = true;
  line->foundFlags = flags;
  if (::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) return OpenFailed(what, errno);
  return StartLine(port, std::move(line), what, rxSize, txSize);
}

int LinuxSerialLibrary::StartLine(int port, std::unique_ptr<Line> line, const char* path,
                                  int rxSize, int txSize) {
  if (::tcgetattr(line->fd, &line->found) != 0) return OpenFailed(path, errno);
  termios raw = line->found;
  MakeRaw(raw);
  line->ApplyHangUpOnClose(raw);
  if (::tcsetattr(line->fd, TCSANOW, &raw) != 0) return OpenFailed(path, errno);

  int bits = 0;
  line->modemLines = ::ioctl(line->fd, TIOCMGET, &bits) == 0;
  line->countersWork = ::ioctl(line->fd, TIOCGICOUNT, &line->counters) == 0;
  line->baud = BaudOf(cfgetospeed(&raw));
  line->kernelLimit = KernelQueueLimit(line->baud);
  line->SetSizes(rxSize, txSize);
  termios giveBack = line->found;
  line->ApplyHangUpOnClose(giveBack);
  KeepForGiveBack(port, line->fd, giveBack, line->handed ? line->foundFlags : -1);
  lines_[static_cast<std::size_t>(port - 1)] = std::move(line);
  return kSerialOk;
}

int LinuxSerialLibrary::SetLine(int port, const SerialLineParams& params) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->Pump();
  speed_t speed;
  if (!SpeedCode(params.baud, speed)) return kBadBaud;
  if (params.parity < 0 || params.parity > 2) return kBadParity;
  if (params.dataBits < 5 || params.dataBits > 8) return kBadDataBits;
  if (params.stopBits != 1 && params.stopBits != 2) return kBadStopBits;
  if (!IsFlag(params.obeyXonXoff)) return kBadObeyXonXoff;
  if (!IsFlag(params.sendXonXoff)) return kBadSendXonXoff;
  if (!IsFlag(params.stripBit7)) return kBadStripBit7;
  if (!IsFlag(params.setBit7)) return kBadSetBit7;
  if (!IsFlag(params.ctsFlow)) return kBadCtsFlow;
  if (params.breakMs < 1 || params.breakMs > 255) return kBadBreak;

  termios t;
  if (::tcgetattr(line->fd, &t) != 0) return kSerialNoSuchPort;
  MakeRaw(t);
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CRTSCTS);
  t.c_cflag |= kSizes[params.dataBits - 5];
  if (params.parity != 0) {
    t.c_cflag |= PARENB;  // 1 odd, 2 even
    if (params.parity == 1) t.c_cflag |= PARODD;
    t.c_iflag |= INPCK;
  }
  if (params.stopBits == 2) t.c_cflag |= CSTOPB;
  if (params.obeyXonXoff) t.c_iflag |= IXON;
  if (params.sendXonXoff) t.c_iflag |= IXOFF;
  if (params.stripBit7) t.c_iflag |= ISTRIP;
  if (params.ctsFlow) t.c_cflag |= CRTSCTS;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (::tcsetattr(line->fd, TCSANOW, &t) != 0) return kSerialNoSuchPort;
  line->setBit7 = params.setBit7 != 0;
  line->baud = params.baud;
  line->kernelLimit = KernelQueueLimit(params.baud);
  return kSerialOk;
}

int LinuxSerialLibrary::PurgeIn(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->rx.clear();
  ::tcflush(line->fd, TCIFLUSH);
  line->Pump();
  return kSerialOk;
}

int LinuxSerialLibrary::PurgeOut(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->tx.clear();
  line->dueWaiting = -1;
  // A pseudo-terminal's kernel queue is the other side's input: it has been sent already.
  if (line->modemLines) {
    ::tcflush(line->fd, TCOFLUSH);
    line->kernelReadAt = INT64_MIN / 2;
  }
  return kSerialOk;
}

int LinuxSerialLibrary::OutQueued(int port, int& count) {
  count = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->PumpOutput();
  count = line->Waiting(line->DriverShare());
  return kSerialOk;
}

int LinuxSerialLibrary::Send(int port, int length, const char* text, int& sent) {
  sent = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  // What still waits may go first and make room; a kernel that has just refused it is not
  // asked twice.
  const bool waited = !line->tx.empty();
  if (waited) line->PumpOutput();
  int status = line->Queue(length, text, line->DriverShare(), true, sent);
  line->dueWaiting = -1;
  if (!(waited && line->refused)) line->PumpOutput();
  return status;
}

int LinuxSerialLibrary::ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->Pump();
  return line->TakeKey(ch, waiting, errors, 0);
}

int LinuxSerialLibrary::InQueued(int port, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->Pump();
  line->Count(count, errors);
  return kSerialOk;
}

int LinuxSerialLibrary::UartStatus(int port) {
  Line* line = Find(port);
  if (!line) return 0;
  line->Pump();
  return line->LineStatus() * 256 + line->ModemStatus();
}

int LinuxSerialLibrary::SetOption(int port, int option, int value) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  line->Pump();
  if (option != kOptionLinesAtClose) return kSerialOk;
  line->linesAtClose = value & 3;
  if (line->handed) return kSerialOk;  // the host's line: the host decides what drops at close
  // Take effect at once, so the lines stay up even if the process ends before closing.
  termios t;
  if (::tcgetattr(line->fd, &t) == 0) {
    line->ApplyHangUpOnClose(t);
    ::tcsetattr(line->fd, TCSANOW, &t);
  }
  termios giveBack = line->found;
  line->ApplyHangUpOnClose(giveBack);
  KeepForGiveBack(port, line->fd, giveBack, -1);
  return kSerialOk;
}

int LinuxSerialLibrary::Close(int port) {
  Line* line = Find(port);
  if (!line) return kSerialNotOpen;
  // Whatever still waits in the layer is dropped, as the library did when it let go.
  termios t = line->found;
  line->ApplyHangUpOnClose(t);
  ::tcsetattr(line->fd, TCSANOW, &t);
  ForgetGiveBack(port);
  // The host's line keeps its modem lines: the door never lowers them.
  if (line->modemLines && !line->hungUp && !line->handed) {
    int drop = 0;
    if (!(line->linesAtClose & 1)) drop |= TIOCM_DTR;
    if (!(line->linesAtClose & 2)) drop |= TIOCM_RTS;
    if (drop) ::ioctl(line->fd, TIOCMBIC, &drop);
  }
  lines_[static_cast<std::size_t>(port - 1)].reset();
  return kSerialOk;
}

WaitWatch LinuxSerialLibrary::LineWatch(int port, int mostWaiting) {
  WaitWatch watch;
  Line* line = Find(port);
  if (!line || line->hungUp) return watch;
  // With the receive queue full the line is not polled at all: the hang-up a poll reports could
  // not be read, and would wake the sleep again and again.
  if (line->rx.size() < line->rxCapacity) {
    watch.descriptor = line->fd;
    watch.input = true;
    watch.output = line->refused && !line->tx.empty();
  }
  if (mostWaiting >= 0 && line->modemLines) watch.dueNanoseconds = line->OutputDue(mostWaiting);
  return watch;
}

void LinuxSerialLibrary::Pump() {
  for (auto& line : lines_)
    if (line) line->Pump();
}

}  // namespace kx::platform
