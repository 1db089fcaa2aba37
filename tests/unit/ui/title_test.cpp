// The title screen: the picture in plain blocks for every caller, the random colouring walk of an
// ANSI screen that colours each block once, the typed-ahead key that ends it and answers the pause,
// and the lines under the picture.
#include "ui/title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "support/screen_grid.h"

namespace kx::testing {
namespace {

using Picture = std::uint16_t[kTitleRows][kTitleWords];

// Each word holds 16 columns with the leftmost in the highest bit. Column 73 is word 4 (73 / 16),
// bit 6 (15 - 9). Row and column count from 0, while screen positions count from 1, so the tests
// add or take away 1 when they compare the two.
bool IsBlock(const Picture& picture, int row, int column) {
  return (picture[row][column / 16] >> (15 - column % 16)) & 1;
}

// Gives the expected result for the colouring tests, and also shows what is left of a picture
// after ColourPicture has worked on it.
std::set<std::pair<int, int>> Blocks(const Picture& picture) {
  std::set<std::pair<int, int>> blocks;
  for (int r = 0; r < kTitleRows; ++r)
    for (int c = 0; c < kTitleColumns; ++c)
      if (IsBlock(picture, r, c)) blocks.insert({r, c});
  return blocks;
}

struct Colouring {
  int line, column, colour;
};

// Finds blocks drawn as cursor position, bright colour and block character in direct sequence. The
// picture first laid down in plain blocks lacks that sequence, so only the animation is counted.
// Repeated drawings are kept and stay in order.
std::vector<Colouring> Colourings(const std::string& output) {
  static const std::regex kBlock("\x1b\\[(\\d+);(\\d+)H\x1b\\[1;(\\d+)m\xDB");
  std::vector<Colouring> found;
  for (std::sregex_iterator it(output.begin(), output.end(), kBlock), end; it != end; ++it)
    found.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
  return found;
}

// Keys are there for the pause to read, but the animation never sees one waiting.
class UnseenKeysConsole : public FakeConsole {
 public:
  // Lets a test queue the key for the final pause in advance. With the ordinary console that same
  // key would end the animation after the first block.
  bool KeyWaiting() override { return false; }
};

// The screen up to the clearing that ends the title.
ScreenGrid TitleAsShown(const std::string& output) {
  ScreenGrid screen;
  // Replaying the final clearing would leave an empty grid, so the text is cut before it. The last
  // match is taken, so that a clearing ahead of the picture does no harm. Plain output has no
  // escape sequence and is cut at its last form feed instead.
  std::size_t end = output.rfind("\x1b[0m\x1b[2J");
  if (end == std::string::npos) end = output.rfind('\f');
  screen.Feed(output.substr(0, end));
  return screen;
}

TEST(TitleBitmap, IsSevenRowsOfSeventyFourColumns) {
  for (int r = 0; r < kTitleRows; ++r) {
    // Word 4 covers columns 64 to 79, so its lowest six bits are columns 74 to 79, beyond the
    // picture's width.
    EXPECT_EQ(TitleBitmap[r][4] & 0x3F, 0) << "row " << r << " has blocks past column 73";
    bool any = false;
    for (int c = 0; c < kTitleColumns; ++c) any = any || IsBlock(TitleBitmap, r, c);
    EXPECT_TRUE(any) << "row " << r;
  }
}

TEST(TitleScreen, PlainCallerSeesThePictureOnceWithoutColour) {
  FakePlatform fake;
  callerInfo.ansi = false;
  fake.console.Type(" ");
  TitleScreen();
  const std::string& out = fake.console.output;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(fake.random.draws, 0);
  EXPECT_TRUE(fake.console.keys.empty());

  std::string picture;
  for (int r = 0; r < kTitleRows; ++r) {
    // Rows are written at full width, with blanks up to column 73, so the expected text pads them
    // in the same way.
    for (int c = 0; c < kTitleColumns; ++c) picture += IsBlock(TitleBitmap, r, c) ? '\xDB' : ' ';
    picture += "\n\r";
  }
  std::size_t at = out.find(picture);
  ASSERT_NE(at, std::string::npos);
  // Searching again one character further on shows that the picture is not drawn twice.
  EXPECT_EQ(out.find(picture, at + 1), std::string::npos);
  // Three empty lines, then the title.
  EXPECT_EQ(out.substr(at + picture.size(), 6), "\n\r\n\r\n\r");

  // The lines under the picture, counted from its first line.
  ScreenGrid screen = TitleAsShown(out);
  std::string firstRow = picture.substr(0, kTitleColumns);
  // Line gives a row without its trailing blanks, so the expected row must lose them too.
  firstRow.erase(firstRow.find_last_not_of(' ') + 1);
  int top = 1;
  while (top < ScreenGrid::kLines && screen.Line(top) != firstRow) ++top;
  // The picture takes lines top to top + 6, and three empty lines follow, which puts the name at
  // top + 10.
  EXPECT_EQ(screen.Line(top + 10), std::string(30, ' ') + "Kultivax");
  EXPECT_EQ(screen.Line(top + 11), std::string(27, ' ') + "(Revision 0.71)");
  EXPECT_EQ(screen.Line(top + 12), std::string(29, ' ') + "Mar 11 1991");
  EXPECT_EQ(screen.Line(top + 13), kNoticeLine);
}

TEST(TitleScreen, AnsiAnimationColoursEveryBlockExactlyOnce) {
  FakePlatform fake;
  UnseenKeysConsole console;
  // Must come after FakePlatform has been set up; from here on, output and keys are found in this
  // console and not in fake.console.
  platform::Sys().console = &console;
  callerInfo.ansi = true;
  console.Type(" ");
  TitleScreen();

  std::set<std::pair<int, int>> blocks = Blocks(TitleBitmap);
  std::vector<Colouring> coloured = Colourings(console.output);
  // A multiset keeps repeats, so a block coloured twice fails the comparison just as a missing one
  // does.
  std::multiset<std::pair<int, int>> drawn;
  for (const Colouring& k : coloured) {
    drawn.insert({k.line - 1, k.column - 1});
    // Five colours repeat down the rows: rows 0 to 4 use 31 to 35, and row 5 is 31 again.
    EXPECT_EQ(k.colour, 31 + (k.line - 1) % 5) << "block at " << k.line << "," << k.column;
  }
  std::multiset<std::pair<int, int>> once(blocks.begin(), blocks.end());
  EXPECT_EQ(drawn, once);

  ScreenGrid screen = TitleAsShown(console.output);
  // The list of colourings shows what was sent; the grid shows that nothing drawn later covered a
  // block or changed its colour.
  for (auto [r, c] : blocks) {
    EXPECT_EQ(screen.Char(r + 1, c + 1), '\xDB');
    EXPECT_EQ(screen.At(r + 1, c + 1).foreground, 31 + r % 5);
  }
  EXPECT_EQ(screen.Text(10, 31, 8), "Kultivax");
  EXPECT_EQ(screen.At(10, 31).foreground, 36);
  EXPECT_EQ(screen.Text(11, 28, 15), "(Revision 0.71)");
  EXPECT_EQ(screen.Text(12, 30, 11), "Mar 11 1991");
  EXPECT_EQ(screen.Line(13), kNoticeLine);
  EXPECT_EQ(screen.At(13, 1).foreground, 33);
  EXPECT_NE(screen.Line(24).find("Press"), std::string::npos);
  EXPECT_TRUE(console.keys.empty());
}

TEST(TitleScreen, ASecondShowingColoursTheWholePictureAgain) {
  FakePlatform fake;
  UnseenKeysConsole console;
  platform::Sys().console = &console;
  // One key for the pause of each showing.
  console.Type("  ");
  TitleScreen();
  std::size_t first = Colourings(console.output).size();
  console.output.clear();
  TitleScreen();
  EXPECT_EQ(Colourings(console.output).size(), first);
  // ColourPicture removes the blocks it colours from the picture it is given. TitleBitmap must
  // still be complete after two showings, so the walk may not work on it directly.
  EXPECT_EQ(first, Blocks(TitleBitmap).size());
}

TEST(TitleScreen, ATypedAheadKeyEndsTheAnimationAndAnswersThePause) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote caller" : "local caller");
    FakePlatform fake;
    callerInfo.ansi = true;
    callerInfo.remote = remote;
    callerInfo.portNumber = 1;
    if (remote) {
      fake.serial.open = true;
      fake.serial.PeerTypes("x");
      // A key at the local keyboard is the sysop's, not the caller's.
      fake.console.Type("y");
    } else {
      fake.console.Type("x");
    }
    TitleScreen();
    // Joins all outputs, so one search serves the local and the remote caller.
    std::string seen = fake.console.output + fake.serial.sent + fake.serial.queued;
    std::vector<Colouring> coloured = Colourings(seen);
    // The key is already waiting, yet one block is coloured before it ends the walk. This must be
    // an ASSERT, because the next line reads element 0.
    ASSERT_EQ(coloured.size(), 1u);
    EXPECT_TRUE(IsBlock(TitleBitmap, coloured[0].line - 1, coloured[0].column - 1));
    EXPECT_NE(seen.find("Press"), std::string::npos);
    if (remote) {
      // No second key was typed, so the animation may only notice the key and must leave it for
      // the pause to read.
      EXPECT_TRUE(fake.serial.received.empty()) << "the caller's key answers the pause";
    } else {
      EXPECT_TRUE(fake.console.keys.empty()) << "the caller's key answers the pause";
    }
  }
}

TEST(TitleScreen, TheSysopsKeysDoNotEndARemoteCallersAnimation) {
  FakePlatform fake;
  callerInfo.ansi = true;
  callerInfo.remote = true;
  callerInfo.portNumber = 1;
  fake.serial.open = true;
  fake.console.Type("y");
  bool answered = false;
  // The caller's key cannot be typed in advance, as it would end the animation. It is sent from a
  // clock tick once the prompt is out, so the pause has to let the clock run while it waits.
  fake.clock.onTick.push_back([&](std::int64_t) {
    // The flag limits this to one key, as the prompt stays in the output and would match again on
    // later ticks.
    if (!answered && (fake.serial.sent + fake.serial.queued).find("Press") != std::string::npos) {
      fake.serial.PeerTypes(" ");
      answered = true;
    }
  });
  TitleScreen();
  // The whole picture is coloured although a key waits at the local keyboard all the time.
  EXPECT_EQ(Colourings(fake.serial.sent + fake.serial.queued).size(), Blocks(TitleBitmap).size());
  EXPECT_TRUE(fake.serial.received.empty());
}

TEST(ColourPicture, WalksToTheNextBlockOrEndsWhenNoneIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> blocks;
    std::pair<int, int> start;
    // Two draws choose the start of each walk, and a walk that finds nothing ends the colouring.
    // An empty picture takes one walk (2 draws); a single block takes one to find it and one to
    // find nothing (4).
    int draws;
  } cases[] = {
      {"an empty picture", {}, {0, 0}, 2},
      {"a block at the start", {{3, 40}}, {3, 40}, 4},
      {"a block at the last step of the walk", {{6, 73}}, {0, 0}, 4},
      {"a block across the wrap", {{1, 2}}, {5, 70}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakePlatform fake;
    Picture picture{};
    // The reverse of IsBlock: column 40 is word 2, with 0x8000 shifted right by 8, which gives
    // 0x0080.
    for (auto [r, c] : k.blocks)
      picture[r][c / 16] |= static_cast<std::uint16_t>(0x8000u >> (c % 16));
    // Start row and column of the first walk, then 0, 0 for the second. From row 0, column 0 the
    // block at row 6, column 73 is the last of 7 * 74 = 518 cells, so a walk one step too short
    // would miss it.
    fake.random.script = {k.start.first, k.start.second, 0, 0};
    ColourPicture(picture);
    std::vector<Colouring> coloured = Colourings(fake.console.output);
    ASSERT_EQ(coloured.size(), k.blocks.size());
    for (std::size_t i = 0; i < coloured.size(); ++i) {
      EXPECT_EQ(coloured[i].line, k.blocks[i].first + 1);
      EXPECT_EQ(coloured[i].column, k.blocks[i].second + 1);
    }
    // A coloured block is taken out of the picture, which is why none is coloured twice and the
    // walks come to an end.
    EXPECT_TRUE(Blocks(picture).empty());
    EXPECT_EQ(fake.random.draws, k.draws);
  }
}

}  // namespace
}  // namespace kx::testing
