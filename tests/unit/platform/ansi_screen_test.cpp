// The ANSI interpreter's own promises, beyond looking like a terminal: a sequence split between
// two writes, the cursor saved and restored as ANSI.SYS does, the colours a console is given, and
// a screen written in few operations.
#include "platform/ansi_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "unit/platform/ansi_screen_grid.h"

namespace kx::testing {
namespace {

// Counts the operations as well as keeping the screen.
class CountingGrid : public AnsiGrid {
 public:
  void WriteRun(int line, int column, const unsigned char* cp437, std::size_t length,
                std::uint8_t attribute) override {
    ++runs;
    AnsiGrid::WriteRun(line, column, cp437, length, attribute);
  }
  int runs = 0;
};

TEST(AnsiScreen, ASequenceSplitBetweenWritesActsAsAWhole) {
  const std::string bytes = "\x1b[12;34H\x1b[1;31mred\x1b[0m plain";
  AnsiGrid whole = Interpreted(bytes);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    AnsiGrid grid;
    platform::AnsiScreen screen(AnsiGrid::kLines, AnsiGrid::kColumns);
    screen.Feed(bytes.data(), cut, grid);
    screen.Feed(bytes.data() + cut, bytes.size() - cut, grid);
    EXPECT_EQ(grid.Line(11), whole.Line(11)) << "cut at " << cut;
    EXPECT_EQ(grid.At(11, 33).attribute, 0x0C) << "cut at " << cut;
    EXPECT_EQ(grid.At(11, 37).attribute, 0x07) << "cut at " << cut;
    EXPECT_EQ(grid.cursorColumn, whole.cursorColumn) << "cut at " << cut;
  }
}

TEST(AnsiScreen, SavedCursorComesBackAsAnsiSysDoes) {
  AnsiGrid grid = Interpreted("\x1b[5;5Hab\x1b[s\x1b[10;10Hcd\x1b[uef");
  EXPECT_EQ(grid.Line(4).substr(4, 4), "abef");
  EXPECT_EQ(grid.Line(9).substr(9, 2), "cd");
}

TEST(AnsiScreen, WritingStartsWhereTheConsolesCursorStood) {
  AnsiGrid grid;
  platform::AnsiScreen screen(AnsiGrid::kLines, AnsiGrid::kColumns);
  screen.SetCursor(24, 78);
  screen.Feed("abc", 3, grid);
  EXPECT_EQ(grid.scrolls, 1);
  EXPECT_EQ(grid.Line(23).substr(78), "ab");
  EXPECT_EQ(grid.Line(24).substr(0, 2), "c ");
  EXPECT_EQ(grid.cursorLine, 24);
  EXPECT_EQ(grid.cursorColumn, 1);
}

TEST(AnsiScreen, ColoursAreThePcsWithBoldBrightAndReverseSwapped) {
  struct Case {
    platform::AnsiPen pen;
    std::uint8_t shown;
    std::uint8_t erased;
  };
  const Case cases[] = {
      {{7, 0, false, false, false}, 0x07, 0x07},
      {{1, 0, true, false, false}, 0x0C, 0x04},   // bright red
      {{4, 3, false, false, false}, 0x61, 0x61},  // blue on yellow (brown)
      {{6, 5, true, false, true}, 0xB5, 0x53},    // the status screen's "Press [ESCAPE]"
      {{7, 0, true, false, true}, 0xF0, 0x07},    // a marked square of the map
      {{3, 0, true, true, false}, 0x0E, 0x06},    // blinking shows steady
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ShownAttribute(c.pen), c.shown) << int(c.shown);
    EXPECT_EQ(platform::ErasedAttribute(c.pen), c.erased) << int(c.shown);
  }
}

TEST(AnsiScreen, TheMapLeavesInRunsNotCharacters) {
  for (const DoorScreen& screen : DoorScreens()) {
    if (screen.name != "map") continue;
    CountingGrid grid;
    platform::AnsiScreen ansi(AnsiGrid::kLines, AnsiGrid::kColumns);
    ansi.Feed(screen.bytes.data(), screen.bytes.size(), grid);
    // A board row is its label, its squares between grid columns and the grid squares alone.
    EXPECT_LT(grid.runs, 15 * 12 + 20);
  }
}

}  // namespace
}  // namespace kx::testing
