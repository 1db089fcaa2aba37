// The winners bulletin: the heading only when the file is made, one entry per winner in both
// kinds, and what is logged and kept when the file cannot be opened.
#include "bulletins/winners.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/state.h"
#include "session/config.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// The slot given here is the one to hand to WinRpt, which looks up the name and total there.
void SetPlayer(int slot, const char* name, std::int16_t total) {
  std::strncpy(game.players[slot].name, name, sizeof game.players[slot].name - 1);
  game.players[slot].total = total;
}

// The name as the entry holds it: left-aligned in 32 places.
std::string Padded(const std::string& name) {
  // The name may have at most 32 characters; beyond that the unsigned subtraction would wrap to a
  // huge count.
  return name + std::string(32 - name.size(), ' ');
}

// Game 3 is won by Ann on 7 March; game 4 by Bo, in slot 1, on 2 April.
void RecordTwoWinners(FakePlatform& fake, int kind) {
  // The header and clock are changed between the calls because each entry uses their values at
  // that moment. The heading keeps the date of the first call.
  game.header.gameNumber = 3;
  SetPlayer(0, "Ann Vesper", 57);
  WinRpt(kind, 0);
  game.header.gameNumber = 4;
  fake.clock.today = {1991, 4, 2};
  SetPlayer(1, "Bo", 150);
  WinRpt(kind, 1);
}

// The second call adds its line below the first and writes no second heading. Number and germs are
// right-aligned in three places, so 57 gets a leading blank and 150 fills its field.
TEST(WinRpt, FirstAndSecondWinnerInThePlainKind) {
  FakePlatform fake;
  RecordTwoWinners(fake, 0);
  EXPECT_EQ(fake.ReadFile("KULVAWIN.BBS"),
            "Kultivax Winners Report  (Starting 07-Mar-1991)\r\n\r\n"
            "Game:  3   07-Mar-1991   Germs: 57   Winner: " +
                Padded("Ann Vesper") +
                "\r\n"
                "Game:  4   02-Apr-1991   Germs:150   Winner: " +
                Padded("Bo") + "\r\n");
  EXPECT_FALSE(fake.FileExists("KULVAWIN.SCR"));
}

// The codes that clear the screen stand once, at the head of the file; a second entry that
// repeated them would wipe the first from the caller's screen. Each line ends by resetting the
// colour, so the next starts from a known state.
TEST(WinRpt, FirstAndSecondWinnerInTheAnsiKind) {
  FakePlatform fake;
  RecordTwoWinners(fake, 1);
  EXPECT_EQ(fake.ReadFile("KULVAWIN.SCR"),
            "\x1b[=3h\x1b[0;1m\x1b[2J\x1b[1;31m"
            "Kultivax Winners Report  (Starting 07-Mar-1991)\x1b[0;1m\r\n\r\n"
            "\x1b[1;31mGame:  3   \x1b[1;32m07-Mar-1991\x1b[1;31m"
            "   Germs:\x1b[1;33m 57\x1b[1;31m   Winner: "
            "\x1b[1;35m" +
                Padded("Ann Vesper") +
                "\x1b[0;1m\r\n"
                "\x1b[1;31mGame:  4   \x1b[1;32m02-Apr-1991\x1b[1;31m"
                "   Germs:\x1b[1;33m150\x1b[1;31m   Winner: "
                "\x1b[1;35m" +
                Padded("Bo") + "\x1b[0;1m\r\n");
}

TEST(WinRpt, AnExistingFileGetsNoHeading) {
  struct Case {
    const char* what;
    std::string before;
  };
  // What counts is whether the file exists, not what it holds. An empty file gets no heading
  // either, and after "junk" the entry follows directly on the same line.
  const Case cases[] = {
      {"a list of earlier winners", "Game:  1   01-Jan-1991   Germs:120   Winner: X\r\n"},
      {"an empty file", ""},
      {"a file without line ends", "junk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.WriteFile("KULVAWIN.BBS", c.before);
    // Three places are a minimum width: 1000 and 1234 are written in full rather than cut.
    game.header.gameNumber = 1000;
    SetPlayer(26, "Last In", 1234);
    WinRpt(0, 26);
    // Four digits widen their fields and shift the rest of the line.
    EXPECT_EQ(
        fake.ReadFile("KULVAWIN.BBS"),
        c.before + "Game:1000   07-Mar-1991   Germs:1234   Winner: " + Padded("Last In") + "\r\n");
  }
}

TEST(WinRpt, UsesTheConfiguredBaseName) {
  FakePlatform fake;
  // The base replaces the whole name before the extension, and the kind picks the extension: 0
  // gives .BBS, 1 gives .SCR.
  std::strcpy(doorConfig.winnersBase, "CHAMPS");
  SetPlayer(0, "Ann Vesper", 57);
  WinRpt(0, 0);
  WinRpt(1, 0);
  EXPECT_TRUE(fake.FileExists("CHAMPS.BBS"));
  EXPECT_TRUE(fake.FileExists("CHAMPS.SCR"));
  EXPECT_FALSE(fake.FileExists("KULVAWIN.BBS"));
}

TEST(WinRpt, LogsAFileThatCannotBeCreated) {
  FakePlatform fake;
  // With the directory missing, the look finds no file and the attempt to create one fails as
  // well, so the entry says "create" and not "append".
  std::strcpy(doorConfig.winnersBase, "nodir/KULVAWIN");
  SetPlayer(0, "Ann Vesper", 57);
  WinRpt(0, 0);
  WinRpt(1, 0);
  // Read once after both calls, so the second failure must have been added to the log without
  // losing the first.
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[WinRpt] Cannot create file [nodir/KULVAWIN.BBS].\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("\r\n[WinRpt] Cannot create file [nodir/KULVAWIN.SCR].\r\n"),
            std::string::npos);
}

TEST(WinRpt, LogsAFileThatCannotBeAppendedToAndLeavesIt) {
  FakePlatform fake;
  const std::string before = "earlier winners\r\n";
  fake.WriteFile("KULVAWIN.SCR", before);
  SetPlayer(0, "Ann Vesper", 57);
  // The file exists here, so the look succeeds and its close counts as an operation too; the
  // append is therefore the third. Compare the failed write below, where no file exists and there
  // is no close to count.
  fake.files.failAt = fake.files.operations + 3;  // the look, its close, then the append
  WinRpt(1, 0);
  // The list must be unchanged to the byte, with no part of the new entry in it.
  EXPECT_EQ(fake.ReadFile("KULVAWIN.SCR"), before);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\n[WinRpt] Cannot append file [KULVAWIN.SCR].\r\n"),
            std::string::npos);
}

// A look can fail although the file is there. Taking that for a missing file and starting afresh
// would destroy the list of earlier winners, so the old bytes must survive and the entry must
// follow them without a heading.
TEST(WinRpt, KeepsTheListWhenTheLookForItFails) {
  FakePlatform fake;
  const std::string before = "Game:  1   01-Jan-1991   Germs:120   Winner: X\r\n";
  fake.WriteFile("KULVAWIN.BBS", before);
  SetPlayer(0, "Ann Vesper", 57);
  fake.files.failAt = fake.files.operations + 1;  // the open for reading
  WinRpt(0, 0);
  // The test sets no game number, hence "Game:  0".
  EXPECT_EQ(
      fake.ReadFile("KULVAWIN.BBS"),
      before + "Game:  0   07-Mar-1991   Germs: 57   Winner: " + Padded("Ann Vesper") + "\r\n");
}

TEST(WinRpt, LogsAFailedWrite) {
  FakePlatform fake;
  SetPlayer(0, "Ann Vesper", 57);
  // With no file present the look fails at its open and needs no close: one for the look, two for
  // the create, three for the first write.
  fake.files.failAt = fake.files.operations + 3;  // the look, the create, then the first write
  WinRpt(0, 0);
  // The log says "write", which tells a file that opened but could not be filled from one that
  // could not be created.
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("\r\n[WinRpt] Cannot write file [KULVAWIN.BBS].\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kx::testing
