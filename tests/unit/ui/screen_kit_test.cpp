// The screen kit as the caller sees it: colour switches, clearing, the ANSI question, the two
// pauses with their random colour, and the date text.
#include "ui/screen_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

const std::string kAnsiIntro = "\n\rThis program requires ANSI support!\n\r";
const std::string kAnsiQuestion = "Do you want to [C]ontinue or [Q]uit?  ";

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(ScreenKitColours, AnsiCallerGetsEachSequence) {
  struct Case {
    // All ten switches share one signature, without arguments or result, so a table of function
    // pointers can drive them.
    void (*operation)();
    const char* sequence;
  };
  const std::vector<Case> cases = {
      {AnsiReset, "\x1b[0m"},      {AnsiNormal, "\x1b[0;1m"},  {AnsiRed, "\x1b[1;31m"},
      {AnsiGreen, "\x1b[1;32m"},   {AnsiYellow, "\x1b[1;33m"}, {AnsiBlue, "\x1b[1;34m"},
      {AnsiMagenta, "\x1b[1;35m"}, {AnsiCyan, "\x1b[1;36m"},   {AnsiWhite, "\x1b[1;37m"},
      {AnsiBlink, "\x1b[5m"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    callerInfo.ansi = true;
    c.operation();
    EXPECT_EQ(fake.console.output, c.sequence);
  }
}

TEST(ScreenKitPlainCaller, GetsTheTextFormsAndNoEscapeSequence) {
  FakePlatform fake;
  callerInfo.ansi = false;
  // One key for each of the four calls that read: c for AnsiCheck, x for AskMore, y and z for the
  // two pauses.
  fake.console.Type("cxyz");

  for (void (*colour)() : {AnsiReset, AnsiNormal, AnsiRed, AnsiGreen, AnsiYellow, AnsiBlue,
                           AnsiMagenta, AnsiCyan, AnsiWhite, AnsiBlink}) {
    colour();
  }
  // Checked before anything else is written, so that a colour switch which printed something could
  // not hide in the longer text below.
  EXPECT_EQ(fake.console.output, "");

  ClearScreen();
  EXPECT_TRUE(AnsiCheck());
  EXPECT_FALSE(AskMore());
  PressAnyKey();
  PressAnyKeyBottom();

  const std::string pause = "\n\rPress *ANY* key to continue...\n\r";
  // The plain clearing is a form feed with a line end. For this caller both pauses write the same
  // text, as there is no cursor to move to the bottom.
  EXPECT_EQ(fake.console.output, "\f\r\n" + kAnsiIntro + kAnsiQuestion +
                                     "\n\rMORE? [C]ontinue [S]top \n\r" + pause + pause);
  EXPECT_EQ(fake.console.output.find('\x1b'), std::string::npos);
  // A plain screen takes nothing from the generator the game's draws depend on.
  EXPECT_EQ(fake.random.draws, 0);
  EXPECT_TRUE(fake.console.keys.empty());
}

TEST(ScreenKitClear, LocalCallerIsClearedWithoutPurge) {
  FakePlatform fake;
  callerInfo.ansi = true;
  ClearScreen();
  EXPECT_EQ(fake.console.output, "\x1b[0m\x1b[2J\x1b[H");
  // A local caller has no line with waiting text, so the port must not be touched at all.
  EXPECT_TRUE(fake.serial.calls.empty());
}

TEST(ScreenKitClear, RemoteCallerLosesOnlyTheUnsentText) {
  FakePlatform fake;
  callerInfo.ansi = true;
  callerInfo.remote = true;
  callerInfo.portNumber = static_cast<std::int16_t>(fake.serial.port);
  fake.serial.open = true;
  // Stands for text still waiting in the send buffer when the screen is cleared.
  fake.serial.queued = "old page not yet sent";

  ClearScreen();

  ASSERT_EQ(fake.serial.calls, std::vector<std::string>{"purgeout"});
  // Joins the places where output can end up, so the checks hold whether the clearing has already
  // gone out or is still queued.
  std::string reached = fake.console.output + fake.serial.sent + fake.serial.queued;
  EXPECT_EQ(reached.find("old page"), std::string::npos);
  // The clearing itself is sent after the purge, so it survives it.
  EXPECT_NE(reached.find("\x1b[0m\x1b[2J\x1b[H"), std::string::npos);
}

TEST(ScreenKitAnsiCheck, AnsiCallerIsNotAsked) {
  FakePlatform fake;
  callerInfo.ansi = true;
  // A q would mean quitting if the question were put. It must stay in the queue.
  fake.console.Type("q");
  EXPECT_TRUE(AnsiCheck());
  EXPECT_EQ(fake.console.output, "");
  EXPECT_EQ(fake.console.keys.size(), 1u);
}

TEST(ScreenKitAnsiCheck, KeysOfAPlainCaller) {
  struct Case {
    std::string keys;
    bool goesOn;
    // One for each key read, including the one that decides: "x\r 5\n" is five ignored keys and
    // Escape the sixth, which makes 6.
    int questions;  // how often the question was put
  };
  const std::vector<Case> cases = {
      {"c", true, 1},
      {"C", true, 1},
      {"q", false, 1},
      {"Q", false, 1},
      {"\x1b", false, 1},
      {"x\r 5\n\x1b", false, 6},
      {"yes, go on c", true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FakePlatform fake;
    callerInfo.ansi = false;
    // The added z must be the single key left, which shows that reading stops at the first
    // deciding key.
    fake.console.Type(c.keys + "z");
    EXPECT_EQ(AnsiCheck(), c.goesOn);
    // The question is put again straight after the key, with no line end between.
    EXPECT_EQ(fake.console.output, kAnsiIntro + Repeat(kAnsiQuestion, c.questions));
    EXPECT_EQ(fake.console.keys.size(), 1u);
  }
}

TEST(ScreenKitAskMore, KeysThatStopAndKeysThatGoOn) {
  struct Case {
    char key;
    bool stops;
  };
  // Only S, in either case, and Escape stop. Every other key listed goes on, even q, which quits
  // in AnsiCheck. Unlike there, an unknown key is not asked about again.
  const std::vector<Case> cases = {
      {'S', true},   {'s', true},  {'\x1b', true}, {'C', false}, {'c', false},
      {'\r', false}, {' ', false}, {'x', false},   {'q', false}, {'\0', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    FakePlatform fake;
    callerInfo.ansi = true;
    // Draw 3 gives background 42 + 3 = 45, the colour in the expected text.
    fake.random.script = {3};
    // Placed in the queue as character codes, so that the zero byte can be a case as well.
    fake.console.keys = {static_cast<unsigned char>(c.key), 'z'};
    EXPECT_EQ(AskMore(), c.stops);
    EXPECT_EQ(fake.console.output, "\n\r\x1b[5;7;45mMore?\x1b[0m [C]ontinue [S]top \n\r");
    EXPECT_EQ(fake.console.keys.size(), 1u);
  }
}

TEST(ScreenKitPauses, ColourIsOneDrawFolded42To47) {
  struct Case {
    int draw;
    const char* colour;
  };
  // The colour is 42 plus the draw modulo 6. Draw 5 is the last without folding (47), 6 starts
  // again at 42, and 32767 leaves remainder 1, so 43.
  const std::vector<Case> cases = {{0, "42"}, {1, "43"}, {5, "47"}, {6, "42"}, {32767, "43"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    FakePlatform fake;
    callerInfo.ansi = true;
    fake.console.Type("ab");
    // The same draw twice, one for each pause, so both must show the same colour.
    fake.random.script = {c.draw, c.draw};

    AskMore();
    EXPECT_EQ(fake.random.draws, 1);
    EXPECT_NE(fake.console.output.find(std::string("\x1b[5;7;") + c.colour + "mMore?"),
              std::string::npos);

    // Without this the second search would run over the text of AskMore too.
    fake.console.output.clear();
    PressAnyKey();
    EXPECT_EQ(fake.random.draws, 2);
    EXPECT_NE(fake.console.output.find(std::string("\x1b[5;7;") + c.colour + "many"),
              std::string::npos);
  }
}

TEST(ScreenKitPauses, AnyKeyTakesOneKey) {
  FakePlatform fake;
  callerInfo.ansi = true;
  fake.random.script = {2};
  fake.console.Type("qr");
  PressAnyKey();
  EXPECT_EQ(fake.console.output, "\x1b[0m\n\rPress \x1b[5;7;44many\x1b[0m key to continue...\n\r");
  ASSERT_EQ(fake.console.keys.size(), 1u);
  EXPECT_EQ(fake.console.keys.front(), 'r');

  // An arrow key at the console is one key too: its scan code is not left for the next read.
  fake.console.keys.clear();
  fake.console.TypeExtended(0x48);
  fake.console.Type("r");
  PressAnyKey();
  // Scan code 0x48 is also the letter H. Had the pause read only the first half of the arrow key,
  // this read would return H instead of R.
  EXPECT_EQ(UpperKey(), 'R');
  EXPECT_TRUE(fake.console.keys.empty());
}

TEST(ScreenKitPauses, AnyKeyAtTheBottomOfAnAnsiScreen) {
  FakePlatform fake;
  callerInfo.ansi = true;
  fake.random.script = {4};
  fake.console.Type(" ");
  PressAnyKeyBottom();
  EXPECT_EQ(fake.console.output,
            "\x1b[23;1H\x1b[0m\n\rPress \x1b[5;7;46many\x1b[0m key to continue...\n\r"
            "\x1b[23;H\x1b[K");
  EXPECT_TRUE(fake.console.keys.empty());
}

TEST(ScreenKitDate, AlwaysElevenCharacters) {
  struct Case {
    platform::CivilDate date;
    const char* text;  // null for dates no clock should report: only the length is fixed
  };
  // The fields are year, month, day. The last two cases have months outside 1 to 12, a year of
  // five digits, a negative year and a day of three digits, so both a month lookup and an
  // unlimited number format would show up.
  const std::vector<Case> cases = {
      {{1991, 3, 7}, "07-Mar-1991"},   {{1980, 1, 1}, "01-Jan-1980"},
      {{2099, 12, 31}, "31-Dec-2099"}, {{2024, 10, 15}, "15-Oct-2024"},
      {{12345, 13, 0}, nullptr},       {{-1, 0, 123}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.year);
    FakePlatform fake;
    fake.clock.today = c.date;
    char text[16];
    // Fills the buffer with a known character and no terminator, so a write past the field can be
    // seen.
    std::string(sizeof text, 'X').copy(text, sizeof text);
    FormatDate(text);
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(std::string(text).size(), 11u);
    // Eleven characters and the terminator take indexes 0 to 11, so index 12 is the first that
    // must be untouched.
    EXPECT_EQ(text[12], 'X') << "wrote past the 12-byte field";
  }
}

}  // namespace
}  // namespace kx::testing
