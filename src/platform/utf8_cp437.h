// Code page 437 and UTF-8 both ways, for a caller whose terminal speaks UTF-8 and for names that
// a host or an editor wrote in UTF-8: the game's bytes as the characters they show, and UTF-8
// read back as the code page 437 bytes it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::platform {

// The code page 437 byte of a Unicode character, or false when the character has none. ASCII
// stands for itself; the upper half is the table of Cp437ToUnicode.
bool UnicodeToCp437(std::uint32_t code, unsigned char& byte);

// The bytes the game's `length` bytes take in UTF-8.
std::size_t Utf8Length(const char* text, std::size_t length);

// How many of the game's `length` bytes fit in `room` bytes of UTF-8, whole characters only.
std::size_t Cp437Fitting(const char* text, std::size_t length, std::size_t room);

// Writes the game's `length` bytes as UTF-8 into `out`, which holds Utf8Length of them; returns
// the bytes written.
std::size_t WriteUtf8(const char* text, std::size_t length, char* out);

// UTF-8 read a byte at a time, a character split across reads held until its last byte comes.
struct Utf8Decoder {
  unsigned char held[3] = {};  // the bytes of the character so far
  int heldCount = 0;
  int needed = 0;  // continuation bytes still to come
  std::uint32_t code = 0;
  unsigned char lowest = 0x80;  // the range the next continuation byte must fall in
  unsigned char highest = 0xBF;
};

// Takes the next byte and writes into `out` (room for 4) the code page 437 bytes it completes:
// none in the middle of a character or for a character without a code page 437 form, one for a
// character, and, where the bytes are not UTF-8, those bytes as they are (code page 437).
std::size_t DecodeUtf8Byte(Utf8Decoder& decoder, unsigned char byte, unsigned char* out);

// Reads the `length` bytes of `text` as code page 437 in place when they are valid UTF-8 holding
// a character beyond ASCII: each character becomes its code page 437 byte, '?' when it has none,
// and the bytes freed at the end become NUL. Anything else is code page 437 already and stays.
// True when the text was read as UTF-8.
bool Cp437FromUtf8Text(char* text, std::size_t length);

}  // namespace kx::platform
