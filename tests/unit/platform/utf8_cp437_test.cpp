// Code page 437 and UTF-8 both ways: every byte the game sends comes back as the byte it was,
// keys split across reads wait for their last byte, characters without a code page 437 form are
// no keys, bytes that are not UTF-8 stay code page 437, and names in UTF-8 are read as code page
// 437 only when the whole text is UTF-8.
#include "platform/utf8_cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace kx::testing {
namespace {

using platform::Utf8Decoder;

std::string Utf8Of(const std::string& cp437) {
  std::string out(platform::Utf8Length(cp437.data(), cp437.size()), '\0');
  out.resize(platform::WriteUtf8(cp437.data(), cp437.size(), out.data()));
  return out;
}

// The keys the bytes give, fed to one decoder in the pieces given.
std::string KeysOf(std::initializer_list<std::string> reads) {
  Utf8Decoder decoder;
  std::string keys;
  for (const std::string& read : reads) {
    for (unsigned char byte : read) {
      unsigned char out[4];
      std::size_t count = platform::DecodeUtf8Byte(decoder, byte, out);
      keys.append(reinterpret_cast<const char*>(out), count);
    }
  }
  return keys;
}

std::string AsCp437(std::string text) {
  platform::Cp437FromUtf8Text(text.data(), text.size());
  return text.substr(0, text.find('\0'));
}

}  // namespace

TEST(Utf8Cp437, EveryByteGoesOutAsItsCharacterAndComesBackAsItself) {
  for (int value = 0; value <= 0xFF; ++value) {
    const std::string byte(1, static_cast<char>(value));
    char expected[3];
    std::size_t length = platform::Cp437ToUtf8(static_cast<unsigned char>(value), expected);
    const std::string out = Utf8Of(byte);
    EXPECT_EQ(out, std::string(expected, length)) << std::hex << value;
    EXPECT_EQ(KeysOf({out}), byte) << std::hex << value;
    unsigned char back = 0;
    EXPECT_TRUE(platform::UnicodeToCp437(
        platform::Cp437ToUnicode(static_cast<unsigned char>(value)), back));
    EXPECT_EQ(back, value);
  }
  // The screens' frames, blocks and the no-break space 0xFF, which telnet would have doubled.
  EXPECT_EQ(Utf8Of("\xC9\xCD\xD8\xBB\xDB\xFF"),
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\xAA\xE2\x95\x97\xE2\x96\x88\xC2\xA0");
}

TEST(Utf8Cp437, FittingCountsWholeCharactersOnly) {
  const std::string text = "A\xCD\x82z";  // 1 + 3 + 2 + 1 bytes in UTF-8
  struct Case {
    std::size_t room;
    std::size_t fitting;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{6, 3}, Case{7, 4},
                 Case{100, 4}}) {
    EXPECT_EQ(platform::Cp437Fitting(text.data(), text.size(), c.room), c.fitting) << c.room;
  }
  EXPECT_EQ(platform::Utf8Length(text.data(), text.size()), 7u);
}

TEST(Utf8Cp437, KeysInUtf8ArriveAsTheirCodePage437Bytes) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> reads;
    std::string keys;
  };
  const Case cases[] = {
      {"ascii and controls", {"aZ\r\x1b[A\b"}, "aZ\r\x1b[A\b"},
      {"two bytes", {"\xC3\xA9"}, "\x82"},
      {"two bytes split", {"\xC3", "\xA9"}, "\x82"},
      {"three bytes split after one", {"\xE2", "\x95\x94"}, "\xC9"},
      {"three bytes split after two", {"x\xE2\x95", "\x94y"}, "x\xC9y"},
      {"euro sign has no form",
       {"a\xE2\x82\xAC"
        "b"},
       "ab"},
      {"four bytes have no form", {"\xF0\x9F\x98", "\x80!"}, "!"},
      {"no-break space is 0xFF", {"\xC2\xA0"}, "\xFF"},
      // Not UTF-8: the bytes are the code page 437 keys they were before.
      {"lone continuation byte", {"\x82"}, "\x82"},
      {"lead byte cut short", {"\xC3", "("}, "\xC3("},
      {"three-byte lead cut short",
       {"\xE2\x95"
        "A"},
       "\xE2\x95"
       "A"},
      {"overlong form", {"\xC0\xAF"}, "\xC0\xAF"},
      {"overlong three-byte form", {"\xE0\x80\xAF"}, "\xE0\x80\xAF"},
      {"surrogate", {"\xED\xA0\x80"}, "\xED\xA0\x80"},
      {"lead after lead", {"\xC3\xC3\xA9"}, "\xC3\x82"},
      {"escape inside a character", {"\xC3\x1b"}, "\xC3\x1b"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.reads), c.keys) << c.name;
}

TEST(Utf8Cp437, TextInUtf8IsReadAsCodePage437AndAnythingElseStays) {
  struct Case {
    const char* text;
    const char* cp437;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9", "Caf\x82"},
      {"J\xC3\xBCrgen \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "J\x81rgen \xC9\xCD\xBB"},
      {"Zo\xC3\xAB \xF0\x9F\x98\x80 \xE2\x82\xAC", "Zo\x89 ? ?"},
      {"Plain Name", "Plain Name"},
      {"Caf\x82", "Caf\x82"},                    // code page 437 already
      {"\xC9\xCD\xBB", "\xC9\xCD\xBB"},          // a frame in code page 437, not UTF-8
      {"Caf\xC3\xA9 \x82", "Caf\xC3\xA9 \x82"},  // UTF-8 and code page 437 mixed: as it is
      {"Caf\xC3", "Caf\xC3"},                    // cut in the middle of a character
  };
  for (const Case& c : cases) EXPECT_EQ(AsCp437(c.text), c.cp437) << c.text;
  std::string padded = "\xC3\xA9\xC3\xA9\n";
  EXPECT_TRUE(platform::Cp437FromUtf8Text(padded.data(), 4));
  EXPECT_EQ(padded, std::string("\x82\x82\0\0\n", 5));
}

}  // namespace kx::testing
