// DOS text mode over the file table: line ends folded on reading, widened on writing, and a
// Ctrl-Z that ends the file.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// Every line ReadTextLine gives for the file, read with a buffer of `size`.
std::vector<std::string> LinesOf(FakePlatform& fake, const std::string& bytes,
                                 std::size_t size = 166) {
  fake.WriteFile("T.TXT", bytes);
  platform::TextFile file;
  std::vector<std::string> lines;
  if (!platform::OpenText(file, "T.TXT", platform::OpenMode::kRead)) return lines;
  std::vector<char> line(size);
  while (platform::ReadTextLine(file, line.data(), size)) lines.emplace_back(line.data());
  platform::CloseText(file);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFile, ReadsDosAndUnixLineEndsAsOne) {
  FakePlatform fake;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"one\ntwo\n", {"one\n", "two\n"}},
      {"one\r\n\r\nthree", {"one\n", "\n", "three"}},
      {"a\rb\r\n", {"a\rb\n"}},  // a lone CR is an ordinary byte
      {"end\r", {"end\r"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(fake, c.bytes), c.lines) << c.bytes;
}

TEST(TextFile, CtrlZEndsTheFile) {
  FakePlatform fake;
  EXPECT_EQ(LinesOf(fake, "art\r\n\x1B[0m\x1ASAUCE record\r\n"), (Lines{"art\n", "\x1B[0m"}));
  EXPECT_EQ(LinesOf(fake,
                    "\x1A"
                    "hidden"),
            Lines{});
  EXPECT_EQ(LinesOf(fake, "last\r\x1A"), Lines{"last\r"});
}

TEST(TextFile, ALongLineComesInPiecesLikeFgets) {
  FakePlatform fake;
  EXPECT_EQ(LinesOf(fake, "abcdefghij\r\nxy\r\n", 5), (Lines{"abcd", "efgh", "ij\n", "xy\n"}));
}

TEST(TextFile, ACrLfAcrossTheReadBufferIsStillOneLineEnd) {
  FakePlatform fake;
  std::string first(511, 'a');  // its CR is the last byte of the first 512 read
  Lines lines = LinesOf(fake, first + "\r\nnext\r\n", 600);
  EXPECT_EQ(lines, (Lines{first + "\n", "next\n"}));
}

TEST(TextFile, WritesEachLineEndAsCrLf) {
  FakePlatform fake;
  platform::TextFile file;
  ASSERT_TRUE(platform::OpenText(file, "W.TXT", platform::OpenMode::kWrite));
  EXPECT_TRUE(platform::WriteText(file, "one\ntwo"));
  EXPECT_TRUE(platform::WriteText(file, "\n\n100%\n"));
  EXPECT_TRUE(platform::CloseText(file));
  EXPECT_EQ(fake.ReadFile("W.TXT"), "one\r\ntwo\r\n\r\n100%\r\n");
}

TEST(TextFile, AFailedWriteFailsTheWriteAndTheClose) {
  FakePlatform fake;
  platform::TextFile file;
  fake.files.failAt = 3;  // open, the first piece, then the CR LF
  ASSERT_TRUE(platform::OpenText(file, "W.TXT", platform::OpenMode::kWrite));
  EXPECT_FALSE(platform::WriteText(file, "one\ntwo\n"));
  EXPECT_FALSE(platform::CloseText(file));
}

TEST(TextFile, AFailedReadEndsTheFileAndFailsTheClose) {
  FakePlatform fake;
  fake.WriteFile("T.TXT", "one\r\n");
  platform::TextFile file;
  fake.files.failAt = 2;  // the first read
  ASSERT_TRUE(platform::OpenText(file, "T.TXT", platform::OpenMode::kRead));
  char line[16];
  EXPECT_FALSE(platform::ReadTextLine(file, line, sizeof line));
  EXPECT_FALSE(platform::CloseText(file));
}

}  // namespace
}  // namespace kx::testing
