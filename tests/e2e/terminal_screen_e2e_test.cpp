// A remote ANSI caller plays over a pseudo-terminal and what reaches his line is rendered by a
// real terminal emulator: the test reads the screen as he would see it, not the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr int kRows = 15;
constexpr int kCols = 41;

// A code page 437 byte as the caller's terminal shows it, in UTF-8.
std::string Shown(unsigned char byte) {
  return Utf8(platform::Cp437ToUnicode(byte));
}

// The frame's top or bottom: double bars with a crossing above and below every tenth column.
std::string FrameLine() {
  std::string line;
  for (int c = 0; c < kCols; ++c) line += Shown(c % 10 == 0 ? 0xD8 : 0xCD);
  return line;
}

void ExpectMapFrame(const VtermScreen& screen) {
  SCOPED_TRACE(screen.Dump());
  EXPECT_EQ(screen.Line(1), "    0         1         2         3         4");
  EXPECT_EQ(screen.Line(2), "    01234567890123456789012345678901234567890");
  EXPECT_EQ(screen.Text(3, 1, 3), "   ");
  EXPECT_EQ(screen.At(3, 4).code, U'\u2554');
  EXPECT_EQ(screen.Text(3, 4, 43), Shown(0xC9) + FrameLine() + Shown(0xBB));
  for (int row = 0; row < kRows; ++row) {
    char label[4];
    std::snprintf(label, sizeof label, "%2d ", row);
    int line = row + 4;
    EXPECT_EQ(screen.Text(line, 1, 4), label + Shown(0xD7)) << "screen line " << line;
    EXPECT_EQ(screen.Text(line, 46, 1), Shown(0xD7)) << "screen line " << line;
  }
  EXPECT_EQ(screen.Text(19, 1, 46), "   " + Shown(0xC8) + FrameLine() + Shown(0xBC));
}

struct Germ {
  int row = -1;
  int col = -1;
  char letter = '.';
};

// Every square of the board shows "." but the one germ, if any.
void ExpectBoard(const VtermScreen& screen, const Germ& germ) {
  SCOPED_TRACE(screen.Dump());
  for (int row = 0; row < kRows; ++row) {
    std::string expected(kCols, '.');
    if (row == germ.row) expected[germ.col] = germ.letter;
    EXPECT_EQ(screen.Text(row + 4, 5, kCols), expected) << "board row " << row;
  }
}

// The text with blanks after it up to `width` places: what stands right of a figure is blank.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void ExpectPanel(const VtermScreen& screen, int onboard, int reserve) {
  SCOPED_TRACE(screen.Dump());
  EXPECT_EQ(screen.Text(5, 53, 18), " Germ Information ");
  EXPECT_TRUE(screen.At(5, 54).reverse);
  EXPECT_EQ(screen.Text(7, 54, 15), "Germ Symbol:  A");
  EXPECT_EQ(screen.Text(8, 59, 12), Padded("Onboard: " + std::to_string(onboard), 12));
  EXPECT_EQ(screen.Text(9, 59, 12), Padded("Reserve: " + std::to_string(reserve), 12));
  // The new game's stock from the parameter line "5 3 4": 5 feedings, 3 radiation, 4 vaccines.
  EXPECT_EQ(screen.Text(11, 54, 12), "Feedings:  5");
  EXPECT_EQ(screen.Text(12, 54, 12), "Vaccines:  4");
  EXPECT_EQ(screen.Text(13, 54, 12), "Radiation: 3");
  EXPECT_EQ(screen.Line(22), "Enter option? (CDFHMQRSVW!?)");
}

class TerminalScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("ORVANDE.BYE", "See you tomorrow!\r\n");
    // Options 27: feeding, vaccines, radiation and call logging; no walls, so every square is
    // free.
    game.Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    game.Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
    ASSERT_TRUE(line.Open(game.Path(), 1));
    ASSERT_TRUE(console.Start(KX_BINARY, {}, game.Path()));
  }

  void Answer(const std::string& prompt, const std::string& reply) {
    ASSERT_TRUE(line.ReadUntil(prompt, kWait)) << line.Output();
    ASSERT_TRUE(line.Send(reply));
  }
  // Renders what arrived on the line since the last call.
  void RenderWhatArrived() {
    line.Drain();
    screen.Feed(line.Output().substr(rendered));
    rendered = line.Output().size();
  }

  TempGameDirectory game;
  PtyLine line;
  PtySession console;
  VtermScreen screen;
  std::size_t rendered = 0;
};

TEST_F(TerminalScreen, CallerSeesTheMapHisPanelAndHisDepositedGerm) {
  Answer("key to continue...", " ");
  ASSERT_TRUE(line.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << line.Output();
  RenderWhatArrived();
  ExpectMapFrame(screen);
  ExpectBoard(screen, {});
  ExpectPanel(screen, 0, 15);

  // He deposits at row 5, column 10: the square is redrawn in place in his letter, bold, and
  // the panel's figures follow.
  ASSERT_TRUE(line.Send("d"));
  Answer("Enter ROW? (0..14) ", "5\r");
  Answer("Enter COLUMN? (0..40) ", "10\r");
  ASSERT_TRUE(line.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << line.Output();
  RenderWhatArrived();
  ExpectMapFrame(screen);
  ExpectBoard(screen, {.row = 5, .col = 10, .letter = 'A'});
  VtermCell germ = screen.At(5 + 4, 10 + 5);
  EXPECT_EQ(germ.code, U'A');
  EXPECT_TRUE(germ.bold);
  EXPECT_FALSE(germ.reverse);
  ExpectPanel(screen, 1, 14);

  ASSERT_TRUE(line.Send("Q"));
  Answer("Return to BBS? (Yes,[No]) ", "y");
  Answer("key to continue...", " ");
  EXPECT_EQ(console.WaitExit(kWait), 0);
}

}  // namespace
}  // namespace kx::testing
