// Code page 437 shown as UTF-8: frames and blocks come out as their Unicode characters, plain
// bytes as they are.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kx::testing {
namespace {

std::string Utf8Of(unsigned char byte) {
  char out[3];
  std::size_t length = platform::Cp437ToUtf8(byte, out);
  return std::string(out, length);
}

}  // namespace

TEST(Cp437, ShowsTheUpperHalfAsUnicode) {
  struct Case {
    unsigned char byte;
    std::uint16_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0xC9, 0x2554, "\xE2\x95\x94"},  // double frame, top left
      {0xCD, 0x2550, "\xE2\x95\x90"},  // double frame, horizontal
      {0xBA, 0x2551, "\xE2\x95\x91"},  // double frame, vertical
      {0xDB, 0x2588, "\xE2\x96\x88"},  // full block
      {0xB0, 0x2591, "\xE2\x96\x91"},  // light shade
      {0xC4, 0x2500, "\xE2\x94\x80"},  // single frame, horizontal
      {0x80, 0x00C7, "\xC3\x87"},      // C cedilla: two bytes
      {0x9E, 0x20A7, "\xE2\x82\xA7"},  // peseta sign
      {0xE1, 0x00DF, "\xC3\x9F"},      // sharp s
      {0xFF, 0x00A0, "\xC2\xA0"},      // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Cp437ToUnicode(c.byte), c.code) << std::hex << int{c.byte};
    EXPECT_EQ(Utf8Of(c.byte), c.utf8) << std::hex << int{c.byte};
  }
}

TEST(Cp437, PassesControlBytesAndAsciiUnchanged) {
  for (int byte : {0x00, 0x07, 0x0A, 0x0D, 0x1B, 0x20, int{'A'}, int{'['}, 0x7F})
    EXPECT_EQ(Utf8Of(static_cast<unsigned char>(byte)), std::string(1, static_cast<char>(byte)));
}

TEST(Cp437, EveryUpperByteIsADistinctNonAsciiCharacter) {
  // A slip in the table shows as a hole or a duplicate.
  std::set<std::uint16_t> seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::uint16_t code = platform::Cp437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_GE(code, 0xA0) << std::hex << byte;
    EXPECT_TRUE(seen.insert(code).second) << std::hex << byte;
  }
}

}  // namespace kx::testing
