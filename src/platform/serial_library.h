// The serial communications library the game drives a caller's line through: buffered queues,
// status numbers and the UART's error word and modem lines, in the shape the game calls them.
#pragma once

#include <cstdint>

#include "platform/wait_watch.h"

namespace kx::platform {

// Status numbers of every operation.
constexpr int kSerialOk = 0;
constexpr int kSerialNoSuchPort = 2;
constexpr int kSerialNotOpen = 3;
constexpr int kSerialQueueFull = 7;
constexpr int kSerialAlreadyOpen = 9;
constexpr int kSerialNoChar = 10;

// Bits of the error word.
constexpr std::uint16_t kErrRxOverflow = 0x01;
constexpr std::uint16_t kErrRxFault = 0x02;
constexpr std::uint16_t kErrParity = 0x10;
constexpr std::uint16_t kErrOverrun = 0x20;
constexpr std::uint16_t kErrFraming = 0x40;
constexpr std::uint16_t kErrBreak = 0x80;

// Modem status bits in the low byte of the UART status word.
constexpr int kModemCts = 0x10;
constexpr int kModemDsr = 0x20;
constexpr int kModemRing = 0x40;
constexpr int kModemCarrierDetect = 0x80;

// Line status bits in its high byte: transmit holding register empty, transmitter empty.
constexpr int kLineHoldingEmpty = 0x20;
constexpr int kLineTransmitterEmpty = 0x40;

// The modem status of a line without modem lines (a pseudo-terminal, a socket): CTS and DSR are
// up for as long as it lasts, and its carrier is that the other side is still there.
constexpr int ModemStatusWithoutModemLines(bool otherSideThere) {
  return kModemCts | kModemDsr | (otherSideThere ? kModemCarrierDetect : 0);
}

// Option number that chooses which lines stay raised at close (bit 0 DTR, bit 1 RTS).
constexpr int kOptionLinesAtClose = 15;

// The speeds of the library's table, in bits per second: a line can always be set to these. A
// system may have more (38400, 115200), which SetLine takes too; a speed it has not gives 14.
constexpr std::int16_t kLineSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};

struct SerialLineParams {
  std::int32_t baud;    // 32 bits: the speeds of a modern line go past 32767
  std::int16_t parity;  // 0 none
  std::int16_t dataBits;
  std::int16_t stopBits;
  std::int16_t obeyXonXoff;
  std::int16_t sendXonXoff;
  std::int16_t stripBit7;
  std::int16_t setBit7;
  std::int16_t ctsFlow;
  std::int16_t breakMs;
};

class SerialLibrary {
 public:
  virtual ~SerialLibrary() = default;
  virtual int Open(int port, int rxSize, int txSize) = 0;
  // Serves `port` over `descriptor`, a line the BBS host opened and handed over, in place of a
  // device the library opens itself. The descriptor stays the host's: it is never closed.
  virtual int Adopt(int port, int descriptor, int rxSize, int txSize) = 0;
  virtual int SetLine(int port, const SerialLineParams& params) = 0;
  virtual int PurgeIn(int port) = 0;
  virtual int PurgeOut(int port) = 0;
  virtual int OutQueued(int port, int& count) = 0;
  virtual int Send(int port, int length, const char* text, int& sent) = 0;
  virtual int ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) = 0;
  virtual int InQueued(int port, int& count, std::uint16_t& errors) = 0;
  // Line status * 256 + modem status.
  virtual int UartStatus(int port) = 0;
  virtual int SetOption(int port, int option, int value) = 0;
  virtual int Close(int port) = 0;
  // Moves bytes between the queues and the device; what interrupts did on the PC.
  virtual void Pump() = 0;
  // What a sleeping door watches on the line of `port`, so that a sleep ends at once when the
  // line has news: the line's descriptor for input while the receive queue has room (a hang-up
  // shows there too) and for output while the device refuses what waits; and, when
  // `mostWaiting` >= 0, the moment by which no more than that many bytes will wait to leave the
  // port (counted as OutQueued counts), where the library can tell it from the line's speed.
  // Nothing for a port that is not open or has hung up. It moves no bytes; the wait pumps after
  // every wake. A backend over a socket gives its socket, for input while its receive queue has
  // room and for output once a send would block. A backend that cannot tell leaves the default,
  // which watches nothing: a wait then ends only at its ticks.
  virtual WaitWatch LineWatch(int port, int mostWaiting) {
    (void)port;
    (void)mostWaiting;
    return {};
  }
  // Whether this machine has `port` for Open to try: the game directory's `COMn` link that the
  // sysop made to the device of his choice, or (where COM ports are the system's own names) a
  // device the system calls COMn. A port without one carries no caller: the door never guesses
  // at the machine's own serial devices. The default has every port.
  virtual bool HasPort(int port) {
    (void)port;
    return true;
  }
  // Whether `descriptor` is a line Adopt can take over: for a telnet backend, an open socket. A
  // host that relays a socket door through standard input and output names none (often -1).
  virtual bool CanAdopt(int descriptor) { return descriptor >= 0; }
  // Why the last Open failed, in the system's words, or nullptr when the library cannot say.
  virtual const char* LastFailure() { return nullptr; }
  // The bytes that `length` bytes of the game's text take on the line, as OutQueued counts them,
  // and how many of them fit in `room` bytes of the line. A line that sends the game's bytes as
  // they are leaves these defaults; one that translates them counts what it sends.
  virtual int LineBytes(const char* text, int length) {
    (void)text;
    return length;
  }
  virtual int TextFitting(const char* text, int length, int room) {
    (void)text;
    return room < 0 ? 0 : (length < room ? length : room);
  }
};

}  // namespace kx::platform
