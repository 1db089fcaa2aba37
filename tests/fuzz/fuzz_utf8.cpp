// Fuzz target of code page 437 and UTF-8: the input read as a caller's UTF-8 keys, as a name
// that may be UTF-8, and as the game's output. A byte never gives more than four keys, a name
// that is not read from UTF-8 stays as it was, and the game's bytes sent as UTF-8 come back as
// the same bytes, whatever the room each offer had.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/utf8_cp437.h"

using namespace kx::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  kx::platform::Utf8Decoder keysDecoder;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char keys[4];
    Require(kx::platform::DecodeUtf8Byte(keysDecoder, data[i], keys) <= 4);
  }

  // A name is read from UTF-8 only when it holds a character beyond ASCII, else left as it is.
  std::string name(text, size);
  if (kx::platform::Cp437FromUtf8Text(name.data(), name.size())) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < size; ++i) beyondAscii = beyondAscii || data[i] >= 0x80;
    Require(beyondAscii && name.size() == size);
  } else {
    Require(name == std::string(text, size));
  }

  // The output goes in offers whose room the input chooses; each takes whole characters.
  std::string line;
  std::size_t sent = 0;
  std::size_t choice = 0;
  while (sent < size) {
    std::size_t room = 1 + data[choice++ % size] % 8;
    std::size_t take = kx::platform::Cp437Fitting(text + sent, size - sent, room);
    Require(kx::platform::Utf8Length(text + sent, take) <= room);
    if (take == 0) {
      room = 3;  // the longest character always fits three bytes
      take = kx::platform::Cp437Fitting(text + sent, size - sent, room);
      Require(take >= 1);
    }
    std::string piece(kx::platform::Utf8Length(text + sent, take), '\0');
    Require(kx::platform::WriteUtf8(text + sent, take, piece.data()) == piece.size());
    line += piece;
    sent += take;
  }
  kx::platform::Utf8Decoder decoder;
  std::string back;
  for (unsigned char byte : line) {
    unsigned char keys[4];
    std::size_t count = kx::platform::DecodeUtf8Byte(decoder, byte, keys);
    back.append(reinterpret_cast<const char*>(keys), count);
  }
  Require(back == std::string(text, size));
  return 0;
}
