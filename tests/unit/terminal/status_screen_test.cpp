// The sysop status screen: the frame drawn at the start of a remote run and the fields that
// ShowActivity updates, byte for byte as the console receives them.
#include "terminal/status_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// Every test starts from the same remote run on COM2 with its whole allowance left. The expected
// strings below depend on these values, so changing one here means changing the byte sequences
// too.
class StatusScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    callerInfo.remote = true;
    callerInfo.portNumber = 2;
    std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "GUEST USER");
    std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "COM2");
    callerInfo.baudRate = 9600;
    std::snprintf(doorConfig.bbsName, sizeof doorConfig.bbsName, "The Germ Lab BBS 123");
    std::snprintf(doorConfig.sysopName, sizeof doorConfig.sysopName, "Ann Sysope");
    // The minute comes before the hour: 5, 14 is shown as 14h05 in the frame.
    runState.startTime = TimeOfDay{5, 14, 0, 0};
    runState.secondsAllowed = 900;
    // Starting the run at the fake clock's present second leaves all 900 seconds, hence the 15:00
    // that the tests expect.
    runState.runStart = fake.clock.CalendarSeconds();
  }

  FakePlatform fake;
};

// The output is not cleared between the two passes, so the check in the second pass covers both.
// No random number may be drawn either, since a draw would shift the sequence for whatever draws
// next.
TEST_F(StatusScreen, NothingIsDrawnForALocalOrSysopRun) {
  for (bool sysopMode : {false, true}) {
    callerInfo.remote = false;
    runState.sysopMode = sysopMode;
    DrawSysopScreen();
    ShowActivity("LOGO", "Door time warning!");
    EXPECT_EQ(fake.console.output, "") << sysopMode;
    EXPECT_EQ(fake.random.draws, 0) << sysopMode;
  }
}

TEST_F(StatusScreen, FrameForAKnownRun) {
  DrawSysopScreen();
  const std::string edge = "\xBA";
  // Everything is compared as one string, so the order of cursor moves and colour changes counts
  // as well as the text. The top edge writes 40 bars from column 18 to 57 and then puts its corner
  // over the last one. The bottom edge writes 39, to column 56, and its corner follows at 57
  // without a cursor move.
  const std::string expected =
      std::string("\x1B[2J\x1B[1;31;40m\x1B[1;26HKULVA (Revision 0.71)") + "\x1B[1;34m\x1B[2;4H" +
      kNoticeLine +
      // a name of 20 characters at column 29, a sysop of 10 with "SYSOP: " at column 31
      "\x1B[1;36;40m\x1B[4;29HThe Germ Lab BBS 123\x1B[0m" + "\x1B[5;31HSYSOP: Ann Sysope\x1B[0m" +
      "\x1B[0m\x1B[8;17H\xC9" + std::string(40, '\xCD') + "\x1B[0m\x1B[8;57H\xBB" + "\x1B[9;17H" +
      edge + "  \x1B[1;36mUsername:  \x1B[1;35m GUEST USER          " + "\x1B[0m\x1B[9;57H" +
      edge +  //
      "\x1B[10;17H" + edge + "  \x1B[1;36mComm port: \x1B[1;35m COM2" + "\x1B[0m\x1B[10;57H" +
      edge +  //
      "\x1B[11;17H" + edge + "  \x1B[1;36mBaud rate: \x1B[1;35m 9600" + "\x1B[0m\x1B[11;57H" +
      edge +  //
      "\x1B[12;17H" + edge + "  \x1B[1;36mLast play: \x1B[1;35m " + "\x1B[0m\x1B[12;57H" + edge +
      "\x1B[13;17H" + edge + "  \x1B[1;36mDOOR open: \x1B[1;35m 14h05" + "\x1B[0m\x1B[13;57H" +
      edge +  // the whole allowance of 15 minutes
      "\x1B[14;17H" + edge + "  \x1B[1;36mTime left: \x1B[1;35m 15:00" + "\x1B[0m\x1B[14;57H" +
      edge +  //
      "\x1B[15;17H\xC8" + std::string(39, '\xCD') + "\x1B[0m\xBC" + "\x1B[17;20HACTIVITY:" +
      "\x1B[21;20H\x1B[1;7;36;45m  Press [ESCAPE] to terminate user.  \x1B[0m";
  EXPECT_EQ(fake.console.output, expected);
  EXPECT_EQ(fake.random.draws, 0);
}

TEST_F(StatusScreen, ActivityUpdatesTimeLastPlayActivityAndAlarm) {
  currentPlayer = 3;
  std::snprintf(game.players[3].lastPlayed, sizeof game.players[3].lastPlayed, "07-Mar-1991");
  runState.secondsAllowed = 0;
  // Minutes and seconds each keep their sign: -75 seconds is -1 minute and -15 seconds, shown as
  // -1:-15.
  runState.runStart = fake.clock.CalendarSeconds() - 75;  // 75 seconds over the allowance
  fake.random.script = {12};                              // colour 30 + 12 % 7
  ShowActivity("DB update", "Sysop Termination!!");
  EXPECT_EQ(fake.console.output,
            "\x1B[14;31H\x1B[1;35m -1:-15"
            "\x1B[12;32H07-Mar-1991"
            "\x1B[17;31H\x1B[1;35mDB update        "
            "\x1B[19;25H\x1B[1;5;33m ALARM!! Sysop Termination!!"  // 19 characters: column 25
            "\x1B[21;1H\x1B[0m");
  EXPECT_EQ(fake.random.draws, 1);
}

// A null activity leaves out row 17, and row 12 is not rewritten here either. The 24-character
// alarm starts at column 22, where the 19-character one above starts at 25.
TEST_F(StatusScreen, AlarmAloneLeavesTheActivityStanding) {
  ShowActivity(nullptr, "Auto-Logoff! (Timelimit)");
  EXPECT_EQ(fake.console.output,
            "\x1B[14;31H\x1B[1;35m 15:00"
            "\x1B[19;22H\x1B[1;5;33m ALARM!! Auto-Logoff! (Timelimit)"
            "\x1B[21;1H\x1B[0m");
  EXPECT_EQ(fake.random.draws, 1);  // the colour is drawn all the same: the sequence stays
}

// With " ALARM!! " in front, 75 characters make 84, wider than an 80-column row, so centring would
// give a column before the first.
TEST_F(StatusScreen, AlarmTooLongToCentreStartsAtColumnOne) {
  std::string alarm(75, 'F');
  ShowActivity("File Display", alarm.c_str());
  EXPECT_NE(fake.console.output.find("\x1B[19;1H\x1B[1;5;33m ALARM!! " + alarm), std::string::npos);
}

TEST_F(StatusScreen, ActivityColourIsBrightBlackToCyan) {
  struct Case {
    int draw;
    const char* colour;
  };
  // The draws sit at the edges of the remainder by 7: 6 gives 36, while 7 and 32767 (7 * 4681)
  // both wrap to 30.
  for (Case c : {Case{0, "\x1B[1;30m"}, Case{6, "\x1B[1;36m"}, Case{7, "\x1B[1;30m"},
                 Case{32767, "\x1B[1;30m"}}) {
    // Three of the cases expect the same colour, so output left from an earlier pass could satisfy
    // the search.
    fake.console.output.clear();
    fake.random.script = {c.draw};
    ShowActivity("USER MENU", nullptr);
    EXPECT_NE(fake.console.output.find(std::string("\x1B[17;31H") + c.colour + "USER MENU        "),
              std::string::npos)
        << c.draw;
  }
}

}  // namespace
}  // namespace kx::testing
