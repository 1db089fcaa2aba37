// A caller's line whose terminal speaks UTF-8: a layer over the line's backend (a serial device,
// a line the host handed over, a telnet socket) that sends the game's code page 437 as UTF-8 and
// reads the caller's UTF-8 keys back as the code page 437 bytes they stand for. The transmit queue
// it reports is the backend's own, so the 255 bytes that may wait and the line's pacing count the
// bytes that go on the line; nothing above it knows of the translation but the count of a text's
// bytes on the line (LineBytes, TextFitting).
#pragma once

#include <cstdint>
#include <deque>

#include "platform/serial_library.h"
#include "platform/utf8_cp437.h"

namespace kx::platform {

class Utf8Line : public SerialLibrary {
 public:
  // Serves the line over `backend`, whose port is open with a transmit queue of `txSize` bytes
  // (of which one less may wait); starts with nothing read or held.
  void Wrap(SerialLibrary* backend, int txSize);
  SerialLibrary* Backend() const { return backend_; }

  int Open(int port, int rxSize, int txSize) override;
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
  int SetLine(int port, const SerialLineParams& params) override;
  int PurgeIn(int port) override;
  int PurgeOut(int port) override;
  int OutQueued(int port, int& count) override;
  // Takes the game's bytes whose UTF-8 fits beside what waits, whole characters only; `sent`
  // counts the game's bytes.
  int Send(int port, int length, const char* text, int& sent) override;
  int ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) override;
  // `count` is the keys ready (a character still coming is none yet).
  int InQueued(int port, int& count, std::uint16_t& errors) override;
  int UartStatus(int port) override;
  int SetOption(int port, int option, int value) override;
  int Close(int port) override;
  void Pump() override;
  WaitWatch LineWatch(int port, int mostWaiting) override;
  const char* LastFailure() override;
  int LineBytes(const char* text, int length) override;
  int TextFitting(const char* text, int length, int room) override;

 private:
  // Reads the backend's bytes until a key is ready or none is left; the backend's status.
  int TakeKey(int port);
  void ForgetInput();
  // The most bytes that one offer puts on the line at once.
  static constexpr int kMostLineBytes = 768;

  SerialLibrary* backend_ = nullptr;
  int txCapacity_ = 255;
  // At least what waits in the backend's transmit queue: its count when last asked, and what
  // was sent since. It only ever overstates, so the room reckoned from it is there.
  int waitingAtMost_ = 0;
  Utf8Decoder decoder_;
  std::deque<unsigned char> keys_;  // keys decoded and not yet read
  std::uint16_t errors_ = 0;        // the error words of the bytes read for them
};

}  // namespace kx::platform
