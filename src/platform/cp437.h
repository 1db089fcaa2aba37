// The IBM PC character set (code page 437) as Unicode, for showing the game's frames, blocks
// and accented letters on a UTF-8 terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::platform {

// The Unicode character of a byte 0x80 to 0xFF; bytes below 0x80 stand for themselves.
std::uint16_t Cp437ToUnicode(unsigned char byte);

// Writes the byte as UTF-8 into `out` (room for 3 bytes) and returns how many bytes it took.
// Bytes below 0x80 (control bytes and escape sequences included) are copied as they are.
std::size_t Cp437ToUtf8(unsigned char byte, char* out);

}  // namespace kx::platform
