// Code page 437 to UTF-8 through the table of cp437.cpp, and strict UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF) back to code page 437.
#include "platform/utf8_cp437.h"

#include <cstring>

#include "platform/cp437.h"

namespace kx::platform {
namespace {

enum class Step {
  kChar,      // a whole character is in decoder.code; the decoder starts afresh
  kMore,      // the byte was taken; the character goes on
  kBadStart,  // the byte starts no character (and was taken)
  kBroken,    // the held bytes start a character this byte does not go on with; the byte was
              // not taken, and the decoder starts afresh
};

void Restart(Utf8Decoder& decoder) {
  decoder = Utf8Decoder{};
}

// The first byte of a character: how many bytes follow and the range of the first of them, which
// rules out the overlong forms, the surrogates and what lies past U+10FFFF.
Step Start(Utf8Decoder& decoder, unsigned char byte) {
  Restart(decoder);
  if (byte < 0x80) {
    decoder.code = byte;
    return Step::kChar;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    decoder.needed = 1;
    decoder.code = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    decoder.needed = 2;
    decoder.code = byte & 0x0Fu;
    if (byte == 0xE0) decoder.lowest = 0xA0;
    if (byte == 0xED) decoder.highest = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    decoder.needed = 3;
    decoder.code = byte & 0x07u;
    if (byte == 0xF0) decoder.lowest = 0x90;
    if (byte == 0xF4) decoder.highest = 0x8F;
  } else {
    return Step::kBadStart;
  }
  decoder.held[decoder.heldCount++] = byte;
  return Step::kMore;
}

Step Feed(Utf8Decoder& decoder, unsigned char byte) {
  if (decoder.needed == 0) return Start(decoder, byte);
  if (byte < decoder.lowest || byte > decoder.highest) return Step::kBroken;
  decoder.code = (decoder.code << 6) | (byte & 0x3Fu);
  decoder.lowest = 0x80;
  decoder.highest = 0xBF;
  if (--decoder.needed > 0) {
    decoder.held[decoder.heldCount++] = byte;
    return Step::kMore;
  }
  return Step::kChar;
}

}  // namespace

bool UnicodeToCp437(std::uint32_t code, unsigned char& byte) {
  if (code < 0x80) {
    byte = static_cast<unsigned char>(code);
    return true;
  }
  for (int upper = 0x80; upper <= 0xFF; ++upper) {
    if (Cp437ToUnicode(static_cast<unsigned char>(upper)) == code) {
      byte = static_cast<unsigned char>(upper);
      return true;
    }
  }
  return false;
}

std::size_t Utf8Length(const char* text, std::size_t length) {
  return WriteUtf8(text, length, nullptr);
}

std::size_t Cp437Fitting(const char* text, std::size_t length, std::size_t room) {
  std::size_t used = 0;
  char encoded[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::size_t size = Cp437ToUtf8(static_cast<unsigned char>(text[i]), encoded);
    if (size > room - used) return i;
    used += size;
  }
  return length;
}

std::size_t WriteUtf8(const char* text, std::size_t length, char* out) {
  std::size_t written = 0;
  char encoded[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::size_t size = Cp437ToUtf8(static_cast<unsigned char>(text[i]), encoded);
    if (out) std::memcpy(out + written, encoded, size);
    written += size;
  }
  return written;
}

std::size_t DecodeUtf8Byte(Utf8Decoder& decoder, unsigned char byte, unsigned char* out) {
  std::size_t count = 0;
  Step step = Feed(decoder, byte);
  if (step == Step::kBroken) {
    // What was held is not UTF-8: it is given as the bytes it is, and this byte starts afresh.
    std::memcpy(out, decoder.held, static_cast<std::size_t>(decoder.heldCount));
    count = static_cast<std::size_t>(decoder.heldCount);
    Restart(decoder);
    step = Feed(decoder, byte);
  }
  if (step == Step::kBadStart) {
    out[count++] = byte;
    Restart(decoder);
  } else if (step == Step::kChar) {
    unsigned char key = 0;
    if (UnicodeToCp437(decoder.code, key)) out[count++] = key;
    Restart(decoder);
  }
  return count;
}

bool Cp437FromUtf8Text(char* text, std::size_t length) {
  // A first pass only checks: a text that is not UTF-8 throughout is left exactly as it is.
  Utf8Decoder decoder;
  bool beyondAscii = false;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    Step step = Feed(decoder, byte);
    if (step == Step::kBadStart || step == Step::kBroken) return false;
    beyondAscii = beyondAscii || byte >= 0x80;
  }
  if (decoder.needed != 0 || !beyondAscii) return false;

  std::size_t written = 0;
  Restart(decoder);
  for (std::size_t i = 0; i < length; ++i) {
    if (Feed(decoder, static_cast<unsigned char>(text[i])) != Step::kChar) continue;
    unsigned char byte = '?';
    UnicodeToCp437(decoder.code, byte);
    text[written++] = static_cast<char>(byte);
    Restart(decoder);
  }
  std::memset(text + written, 0, length - written);
  return true;
}

}  // namespace kx::platform
