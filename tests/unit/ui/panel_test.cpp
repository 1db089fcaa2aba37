// The germ panel beside the map (ANSI, at its fixed places) and as lines on a plain terminal, and
// the player list of the W command.
#include "ui/panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "support/screen_grid.h"

namespace kx::testing {
namespace {

// Draws the germ panel and the player list on a FakePlatform and checks what reaches its console,
// either as raw text or replayed into a ScreenGrid that is read by line and column. ShowGermPanel
// takes no arguments: its input is the shared game table, currentPlayer, callerInfo and
// doorConfig, which SeatCaller and the tests fill. Each test creates the FakePlatform first, sets
// those globals next and only then draws. ShowPlayers gets the caller's slot as an argument and
// waits for a key, so that key is typed beforehand. Player keeps total equal to onboard plus
// reserve, a sum the list prints in its own column.
PlayerRecord Player(const char* name, std::int16_t onboard, std::int16_t reserve) {
  PlayerRecord p{};
  std::strcpy(p.name, name);
  std::strcpy(p.lastPlayed, "07-Mar-1991");
  p.onboard = onboard;
  p.reserve = reserve;
  p.total = static_cast<std::int16_t>(onboard + reserve);
  return p;
}

struct Units {
  std::int16_t feedings, vaccines, radiation;
};

// Overwrites one slot and leaves the others as they were. The slot also decides the germ symbol
// the tests expect, counted from 'A': slot 2 gives C, and slot 26 gives '[', the character that
// follows Z.
void SeatCaller(int slot, std::int16_t onboard, std::int16_t reserve, Units units) {
  currentPlayer = static_cast<std::int16_t>(slot);
  game.players[slot] = Player("Ada", onboard, reserve);
  game.players[slot].feedings = units.feedings;
  game.players[slot].vaccines = units.vaccines;
  game.players[slot].radiation = units.radiation;
}

TEST(ShowGermPanel, AnsiPanelStandsAtItsPlaces) {
  FakePlatform fake;
  callerInfo.ansi = true;
  doorConfig.options = OPT_FEED | OPT_VACCINE | OPT_RADIATE;
  // The three unit counts cover the forms a value can take: one digit, zero (shown as NONE) and
  // two digits.
  SeatCaller(2, 12, 340, {3, 0, 15});
  ShowGermPanel();
  ScreenGrid screen;
  screen.Feed(fake.console.output);
  EXPECT_TRUE(screen.unknown.empty());

  EXPECT_EQ(screen.Text(5, 53, 18), " Germ Information ");
  EXPECT_TRUE(screen.At(5, 53).reverse);
  EXPECT_EQ(screen.At(5, 53).foreground, 31);
  EXPECT_EQ(screen.At(5, 53).background, 44);
  EXPECT_EQ(screen.Char(5, 52), ' ');
  // Lines and columns count from 1, so a text of 15 characters from column 54 ends at column 68.
  // That is where the symbol stands, and its colour is checked there.
  EXPECT_EQ(screen.Text(7, 54, 15), "Germ Symbol:  C");
  EXPECT_EQ(screen.At(7, 68).foreground, 32);
  EXPECT_EQ(screen.Text(8, 59, 12), "Onboard: 12 ");
  EXPECT_EQ(screen.Text(9, 59, 13), "Reserve: 340 ");
  EXPECT_EQ(screen.At(9, 68).foreground, 32);
  EXPECT_EQ(screen.Text(11, 54, 13), "Feedings:  3 ");
  // The eleven characters of "Feedings:  " fill columns 54 to 64, so the value starts at 65. A
  // real count is green (32), while NONE on the next line is red (31).
  EXPECT_EQ(screen.At(11, 65).foreground, 32);
  EXPECT_EQ(screen.Text(12, 54, 16), "Vaccines:  NONE ");
  EXPECT_EQ(screen.At(12, 65).foreground, 31);
  EXPECT_EQ(screen.Text(13, 54, 14), "Radiation: 15 ");
  EXPECT_EQ(screen.At(13, 54).foreground, 0);
  // Nothing strays into the map's columns.
  for (int line = 1; line <= 19; ++line) EXPECT_EQ(screen.Text(line, 1, 52), std::string(52, ' '));
}

TEST(ShowGermPanel, ARedrawCoversTheDigitOfAShrunkenNumber) {
  FakePlatform fake;
  callerInfo.ansi = true;
  SeatCaller(0, 10, 100, {0, 0, 0});
  ShowGermPanel();
  game.players[0].onboard = 9;
  game.players[0].reserve = 99;
  // The second drawing goes over the first without a clearing between them, as the whole output is
  // replayed into one grid.
  ShowGermPanel();
  ScreenGrid screen;
  screen.Feed(fake.console.output);
  // "10" fills columns 68 and 69, so the new "9" must bring a blank with it or the line would read
  // "Onboard: 90". In the same way 99 over 100 would leave "990". Index 58 of the line is column
  // 59.
  EXPECT_EQ(screen.Line(8).substr(58), "Onboard: 9");
  EXPECT_EQ(screen.Line(9).substr(58), "Reserve: 99");
}

// Each option adds its own unit line, on both forms of the panel; a zero count shows NONE.
TEST(ShowGermPanel, EachOptionAddsItsOwnUnitLine) {
  struct Case {
    // The fifth case mixes in two options that have no unit line, to show that they neither add
    // one nor hide the others.
    std::uint16_t options;
    bool feed, vaccine, radiate;
  } cases[] = {
      {0, false, false, false},
      {OPT_FEED, true, false, false},
      {OPT_VACCINE, false, true, false},
      {OPT_RADIATE, false, false, true},
      {OPT_FEED | OPT_RADIATE | OPT_WALLS | OPT_SHOWALL, true, false, true},
      {OPT_FEED | OPT_VACCINE | OPT_RADIATE, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "options " << k.options);
    for (bool ansi : {true, false}) {
      // A new platform for each pass starts with empty output, so a line found here cannot come
      // from an earlier case.
      FakePlatform fake;
      callerInfo.ansi = ansi;
      doorConfig.options = k.options;
      // Only feedings is zero. NONE must therefore appear exactly when the feedings line does,
      // which is why its check below compares with k.feed.
      SeatCaller(0, 1, 2, {0, 7, 1});
      ShowGermPanel();
      const std::string& out = fake.console.output;
      EXPECT_EQ(out.find("Feedings:  ") != std::string::npos, k.feed) << "ansi " << ansi;
      EXPECT_EQ(out.find("Vaccines:  ") != std::string::npos, k.vaccine) << "ansi " << ansi;
      EXPECT_EQ(out.find("Radiation: ") != std::string::npos, k.radiate) << "ansi " << ansi;
      EXPECT_EQ(out.find("NONE") != std::string::npos, k.feed) << "ansi " << ansi;
    }
  }
}

TEST(ShowGermPanel, PlainPanelIsABlockOfLines) {
  FakePlatform fake;
  callerInfo.ansi = false;
  doorConfig.options = OPT_FEED | OPT_VACCINE | OPT_RADIATE;
  SeatCaller(26, 0, 25, {2, 0, 1});
  ShowGermPanel();
  // The whole text is compared, so line ends count too: a unit line begins with its line end, and
  // one more closes the block. The plain form puts no blanks after its numbers, since nothing is
  // drawn over.
  EXPECT_EQ(fake.console.output,
            "\n\r\n\rGerm Information\n\r----------------\n\r"
            "Germ Symbol:  [[]\n\r"
            "Onboard:      0\n\r"
            "Reserve:      25\n\r\n\r"
            "\n\rFeedings:  2"
            "\n\rVaccines:  NONE"
            "\n\rRadiation:  1"
            "\n\r");
}

TEST(ShowPlayers, ListsEverySlotInUseAndMarksTheCaller) {
  FakePlatform fake;
  callerInfo.ansi = false;
  game.header.gameNumber = 3;
  game.header.turn = 12;
  // With the count at its maximum, slot 26 is the last one listed.
  game.header.playerCount = kSlots;
  for (int i = 0; i < kSlots; ++i) game.players[i] = Player("Who?", 0, 0);
  game.players[0] = Player("Ada Lovelace", 1, 1002);
  // Four characters instead of eleven show that the date column is aligned to the right.
  std::strcpy(game.players[1].lastPlayed, "....");
  // Uses all 31 characters of the name column, so only the three separating blanks stay before the
  // date. Its total is 40 + 5 = 45.
  game.players[26] = Player("Thirty-one characters long name", 40, 5);
  fake.console.Type(" ");
  ShowPlayers(26);

  const std::string& out = fake.console.output;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("   Current Kultivaxians       [Game: 3  Turn: 12]\n\r\n\r"),
            std::string::npos);
  EXPECT_NE(
      out.find("\n\r   [A]    Ada Lovelace                      07-Mar-1991   1003     1 1002\n\r"),
      std::string::npos);
  EXPECT_NE(
      out.find("\n\r   [B]    Who?                                     ....      0     0    0\n\r"),
      std::string::npos);
  EXPECT_NE(
      out.find("\n\r>>>[[]    Thirty-one characters long name   07-Mar-1991     45    40    5\n\r"),
      std::string::npos);
  std::size_t lines = 0;
  // Counts player lines by the bracket and four blanks after the symbol. The heading also has a
  // closing bracket, but a line end follows it, so it is not counted.
  for (std::size_t at = out.find("]    "); at != std::string::npos; at = out.find("]    ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 27u);
  // First and last find agree only if there is a single marker; the check for slot 26 above has
  // already shown that there is one.
  EXPECT_EQ(out.find(">>>"), out.rfind(">>>"));
  EXPECT_NE(out.find("Press"), std::string::npos);
  EXPECT_TRUE(fake.console.keys.empty());
}

TEST(ShowPlayers, ListsOnlyTheSlotsBelowThePlayerCount) {
  FakePlatform fake;
  callerInfo.ansi = true;
  game.header.playerCount = 2;
  game.players[0] = Player("Ada", 0, 0);
  game.players[1] = Player("Bob", 3, 4);
  // A filled record just past the count: the list must go by playerCount, not by whether a slot
  // holds a name.
  game.players[2] = Player("Cy", 5, 5);
  fake.console.Type(" ");
  ShowPlayers(1);
  const std::string& out = fake.console.output;
  // The marker column comes before the colour sequence, so blanks and ">>>" are both written ahead
  // of the switch to bright text.
  EXPECT_NE(out.find("   \x1b[0;1m[A]    Ada "), std::string::npos);
  EXPECT_NE(out.find(">>>\x1b[0;1m[B]    Bob "), std::string::npos);
  EXPECT_EQ(out.find("[C]"), std::string::npos);
}

}  // namespace
}  // namespace kx::testing
