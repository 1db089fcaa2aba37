// The telnet framing of a caller's connection: what a client sends between the keys (option
// negotiations, subnegotiations, two-byte commands, the NUL or LF after Enter) never reaches the
// game, byte by byte however the bytes are split, and the game's 0xFF goes out doubled.
#include "platform/telnet_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace kx::testing {
namespace {

using platform::ReadTelnetByte;
using platform::TelnetReader;

// The keys a reader gives for `wire`, fed one byte at a time to one reader.
std::string KeysOf(const std::string& wire, TelnetReader& reader) {
  std::string keys;
  for (char byte : wire) {
    unsigned char key = 0;
    if (ReadTelnetByte(reader, static_cast<unsigned char>(byte), key))
      keys.push_back(static_cast<char>(key));
  }
  return keys;
}

TEST(TelnetFraming, OnlyTheCallersKeysComeThrough) {
  struct Case {
    const char* what;
    std::string wire;
    std::string keys;
  };
  const Case cases[] = {
      {"plain keys", "d5\r", "d5\r"},
      {"IAC IAC is the byte 0xFF",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b"},
      {"WILL, WONT, DO, DONT and their option",
       std::string("a\xFF\xFB\x01"
                   "b\xFF\xFC\x03"
                   "c\xFF\xFD\x00"
                   "d\xFF\xFE\x18"
                   "e",
                   17),
       "abcde"},
      {"an option numbered 255", "\xFF\xFD\xFFk", "k"},
      {"a subnegotiation", std::string("\xFF\xFA\x18\x00VT100\xFF\xF0x", 12), "x"},
      {"a window size of 255 columns, its IAC doubled",
       std::string("\xFF\xFA\x1F\x00\xFF\xFF\x00\x18\xFF\xF0y", 11), "y"},
      {"a subnegotiation that lost its SE ends at the next command",
       "\xFF\xFA\x18\x01\xFF\xFB\x03z", "z"},
      {"two-byte commands: NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE, an unknown",
       "1\xFF\xF1\xFF\xF2\xFF\xF3\xFF\xF4\xFF\xF5\xFF\xF6\xFF\xF7\xFF\xF8\xFF\xF9\xFF\xF0\xFF\x10"
       "2",
       "12"},
      {"CR NUL is one CR",
       std::string("1\r\0"
                   "2",
                   4),
       "1\r2"},
      {"CR LF is one CR", "1\r\n2", "1\r2"},
      {"CR CR LF is two", "\r\r\n", "\r\r"},
      {"a NUL or LF of its own stays", std::string("\0\n", 2), std::string("\0\n", 2)},
      {"a command between CR and its NUL", std::string("\r\xFF\xF1\0x", 5), "\rx"},
      {"a negotiation between CR and its LF", "\r\xFF\xFD\x01\nx", "\rx"},
      {"0xFF after CR, then LF", "\r\xFF\xFF\n", "\r\xFF\n"},
      {"a key after CR", "\rq", "\rq"},
  };
  for (const Case& c : cases) {
    TelnetReader reader;
    EXPECT_EQ(KeysOf(c.wire, reader), c.keys) << c.what;
    EXPECT_EQ(reader.stage, TelnetReader::Stage::kKeys) << c.what;
  }
}

TEST(TelnetFraming, ACommandSplitAcrossTwoReadsIsStillOne) {
  TelnetReader reader;
  EXPECT_EQ(KeysOf("a\xFF", reader), "a");
  EXPECT_EQ(KeysOf("\xFB", reader), "");
  EXPECT_EQ(KeysOf("\x01"
                   "b\r",
                   reader),
            "b\r");
  EXPECT_EQ(KeysOf(std::string("\0c", 2), reader), "c");
}

TEST(TelnetFraming, OnlyTheByte0xFFGoesOutDoubled) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string wire(2 * all.size() + 1, '?');
  auto* bytes = reinterpret_cast<const unsigned char*>(all.data());
  auto* out = reinterpret_cast<unsigned char*>(wire.data());
  EXPECT_EQ(platform::FrameTelnetOutput(bytes, all.size(), false, out), 257u);
  EXPECT_EQ(wire.substr(0, 257), all + "\xFF");
  // An IAC owed by the write before goes first.
  EXPECT_EQ(platform::FrameTelnetOutput(bytes + 0xFE, 2, true, out), 4u);
  EXPECT_EQ(wire.substr(0, 4), "\xFF\xFE\xFF\xFF");
}

// A socket that takes only part of a write: the game's bytes whose framing it took have gone,
// and a 0xFF cut between its two IACs has gone with the second IAC owed to the next write.
TEST(TelnetFraming, APartWrittenFrameOwesOnlyTheIacItCut) {
  struct Case {
    std::string bytes;
    bool owed;
    std::size_t taken;
    std::size_t gone;
    bool owedAfter;
  };
  const Case cases[] = {
      {"ab", false, 0, 0, false},
      {"ab", false, 1, 1, false},
      {"a\xFF"
       "b",
       false, 2, 2, true},
      {"a\xFF"
       "b",
       false, 3, 2, false},
      {"a\xFF"
       "b",
       false, 4, 3, false},
      {"\xFF\xFF", false, 3, 2, true},
      {"ab", true, 1, 0, false},
      {"ab", true, 2, 1, false},
      {"\xFF", true, 2, 1, true},
      {"", true, 0, 0, true},
      {"", true, 1, 0, false},
  };
  for (const Case& c : cases) {
    auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    platform::TelnetOutputTaken taken =
        platform::TakeTelnetOutput(bytes, c.bytes.size(), c.owed, c.taken);
    EXPECT_EQ(taken.bytesGone, c.gone) << c.bytes << " " << c.owed << " " << c.taken;
    EXPECT_EQ(taken.iacOwed, c.owedAfter) << c.bytes << " " << c.owed << " " << c.taken;
  }
}

}  // namespace
}  // namespace kx::testing
