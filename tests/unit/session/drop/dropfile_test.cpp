// The drop file reader: a table of drop files against the CallerInfo they give, how a forced
// speed of the configuration meets the drop file's speed, the file that cannot be opened and
// its log line, and files of junk that must not overrun a field.
#include "session/drop/dropfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "session/config.h"
#include "session/run.h"
#include "support/caller_expect.h"
#include "support/fake_platform.h"
#include "support/game_files.h"
#include "ui/file_display.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

// A complete drop file of 29 lines.
Lines FullLines() {
  return CallinfoLines();
}

// The full file with line `number` (counted from 1) replaced.
std::string FullWith(int number, const std::string& text) {
  Lines lines = FullLines();
  lines[number - 1] = text;
  return JoinLines(lines);
}

std::string FirstLines(int count) {
  Lines lines = FullLines();
  lines.resize(count);
  return JoinLines(lines);
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The caller of a file that gives no more than `name`: its screen length counts the rows of his
// terminal, as every drop file's does.
CallerInfo CallerNamed(const std::string& name) {
  CallerInfo c = StartUpCaller();
  std::strcpy(c.callerName, name.c_str());
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  return c;
}

// What the full file gives.
CallerInfo FullResult() {
  CallerInfo c = CallerNamed("JOHN CALLER");
  c.baudRate = 9600;
  c.minutesLeft = 40;
  c.ansi = true;
  c.screenLines = 24;
  c.remote = true;
  std::strcpy(c.portName, "COM2");
  c.portNumber = 2;
  c.lineKind = LineKind::kSerialDevice;
  return c;
}

// A remote caller's line is the serial device of his port, a local one's the console.
CallerInfo FullResultWith(const std::function<void(CallerInfo&)>& change) {
  CallerInfo c = FullResult();
  change(c);
  c.lineKind = c.remote ? LineKind::kSerialDevice : LineKind::kConsole;
  return c;
}

struct DropCase {
  const char* name;
  std::string file;
  CallerInfo want;
};

void PrintTo(const DropCase& row, std::ostream* out) {
  *out << row.name;
}

DropCase Speed(const char* name, const char* line, std::int16_t baud) {
  return {name, FullWith(2, line), FullResultWith([=](CallerInfo& c) { c.baudRate = baud; })};
}

DropCase Colour(const char* name, const char* line, bool ansi) {
  return {name, FullWith(6, line), FullResultWith([=](CallerInfo& c) { c.ansi = ansi; })};
}

DropCase LineKind(const char* name, const char* line, bool remote) {
  return {name, FullWith(28, line), FullResultWith([=](CallerInfo& c) { c.remote = remote; })};
}

DropCase Port(const char* name, const char* line, const char* portName, std::int16_t number,
              bool remote) {
  return {name, FullWith(29, line), FullResultWith([=](CallerInfo& c) {
            std::strcpy(c.portName, portName);
            c.portNumber = number;
            c.remote = remote;
          })};
}

std::vector<DropCase> DropCases() {
  const std::string name31(31, 'N');
  std::string crOnly = JoinLines(FullLines(), "\r");
  return {
      {"CrLfLineEnds", JoinLines(FullLines()), FullResult()},
      {"LfOnlyLineEnds", JoinLines(FullLines(), "\n"), FullResult()},
      {"NameOf31Characters", FullWith(1, name31),
       FullResultWith([&](CallerInfo& c) { std::strcpy(c.callerName, name31.c_str()); })},
      {"NameOf32CharactersIsCut", FullWith(1, name31 + "X"),
       FullResultWith([&](CallerInfo& c) { std::strcpy(c.callerName, name31.c_str()); })},
      // A name in UTF-8 is kept as the code page 437 characters it stands for, cut by
      // characters, not bytes; a byte that is not UTF-8 is code page 437 already.
      {"Utf8NameIsReadAsCodePage437", FullWith(1, "Jos\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC"),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, "Jos\x82 M\x81ller ?"); })},
      {"Utf8NameOf31CharactersIsWhole", FullWith(1, Repeated("\xC3\xA9", 32)),
       FullResultWith(
           [](CallerInfo& c) { std::strcpy(c.callerName, Repeated("\x82", 31).c_str()); })},
      {"CodePage437NameStaysAsItIs", FullWith(1, "Jos\x82 \xC9\xCD\xBB"),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, "Jos\x82 \xC9\xCD\xBB"); })},
      {"BlanksInTheNameKept", FullWith(1, " Spore  Lord "),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, " Spore  Lord "); })},
      Speed("SpeedIndex0", "0", 2400),
      Speed("SpeedIndex1", "1", 300),
      Speed("SpeedIndex2", " 2", 1200),
      Speed("SpeedIndex4", "4", 19200),
      Speed("SpeedCode5LocalCaller", "5", 2400),
      Speed("SpeedCode6", "6", 2400),
      Speed("SpeedCode7AnyOtherSpeed", "7", 2400),
      Speed("NegativeSpeedIndex", "-1", 2400),
      Speed("HugeSpeedIndex", "99999999", 2400),
      Speed("SpeedLineWithoutNumber", "fast", 2400),
      {"MinutesWithoutNumber", FullWith(5, "lots"),
       FullResultWith([](CallerInfo& c) { c.minutesLeft = 0; })},
      {"TooManyMinutesSaturate", FullWith(5, "100000"),
       FullResultWith([](CallerInfo& c) { c.minutesLeft = 32767; })},
      Colour("ColourInLowerCase", "color", true),
      Colour("ColourInMixedCase", "  CoLoR  ", true),
      Colour("LongerWordBeginningWithColour", "COLORS", true),
      Colour("OtherWordIsNoColour", "MONO", false),
      Colour("ShorterWordIsNoColour", "COLO", false),
      Colour("EmptyColourLineKeepsColour", "", true),
      {"ScreenLinesWithoutNumber", FullWith(23, "many"),
       FullResultWith([](CallerInfo& c) { c.screenLines = 23; })},
      LineKind("RemoteInLowerCase", "remote", true),
      LineKind("LongerWordBeginningWithRemote", "ReMoTeLy", true),
      LineKind("LocalCaller", "LOCAL", false),
      LineKind("ShorterWordIsLocal", "REMOT", false),
      LineKind("EmptyLineKindIsLocal", "", false),
      Port("Com3", "  COM3", "COM3", 3, true),
      Port("Com12ReadsFourCharacters", "COM12", "COM1", 1, true),
      Port("Com0WithRemoteIsLocal", "COM0", "COM0", 0, false),
      Port("EmptyPortLineKeepsCom1", "", "COM1", 1, true),
      Port("PortWordTooShortForADigit", "CO", "CO", 0, false),
      Port("PortWordWithoutADigit", "COMX", "COMX", 0, false),
      Port("AnyThreeCharactersBeforeTheDigit", "TTY5", "TTY5", 5, true),
      Port("DevicePathIsNoPort", "/dev/ttyS0", "/dev", 0, false),
      {"LinesBetweenThePortAndTheNodeAreNotRead", JoinLines(FullLines()) + "COM4\r\nmore\r\n",
       FullResult()},
      // Line 35 is the BBS's node, which the log names for a caller on standard input and output.
      {"Line35IsTheNode", JoinLines(FullLines()) + "COM4\r\n9\r\n9\r\n9\r\n9\r\n7\r\n8\r\n",
       FullResultWith([](CallerInfo& c) { c.nodeNumber = 7; })},
      {"Line35WithoutANumberIsNoNode", JoinLines(FullLines()) + "1\r\n1\r\n1\r\n1\r\n1\r\nNODE\r\n",
       FullResult()},
      {"OnlyTheNameLine", FirstLines(1), CallerNamed("JOHN CALLER")},
      {"FileEndingAfterTheColourLine", FirstLines(6), FullResultWith([](CallerInfo& c) {
         c.screenLines = 23;
         c.remote = false;
         std::strcpy(c.portName, "COM1");
         c.portNumber = 0;
       })},
      // Without its port line a remote caller has no port and is served at the local console.
      {"FileEndingBeforeThePortLine", FirstLines(28), FullResultWith([](CallerInfo& c) {
         c.remote = false;
         std::strcpy(c.portName, "COM1");
         c.portNumber = 0;
       })},
      {"CtrlZEndsTheFile", FirstLines(5) + "\x1A" + JoinLines({"MONO"}),
       FullResultWith([](CallerInfo& c) {
         c.screenLines = 23;
         c.remote = false;
         std::strcpy(c.portName, "COM1");
         c.portNumber = 0;
       })},
      // Other callers see the name: no control character of it reaches their screens or the log.
      {"ControlCharactersAreLeftOutOfTheName",
       FullWith(1, std::string("\x1b[2J\aJOHN\0 CAL\x7fLER\x01\x1f", 20)),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, "[2JJOHN CALLER"); })},
      {"NameKeepsItsThirtyOneCharactersBesideControlCharacters",
       FullWith(1, std::string(8, '\x1b') + name31 + "X"),
       FullResultWith([&](CallerInfo& c) { std::strcpy(c.callerName, name31.c_str()); })},
      // 0x9B starts a control sequence on an 8-bit terminal, as ESC [ does on any.
      {"EightBitCsiIsLeftOutOfTheName",
       FullWith(1,
                "\x9b"
                "2J\x9bJOHN CALLER\x9b"),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, "2JJOHN CALLER"); })},
      {"EightBitLettersStayInTheName", FullWith(1, "J\x94rg M\x81ller"),
       FullResultWith([](CallerInfo& c) { std::strcpy(c.callerName, "J\x94rg M\x81ller"); })},
      // Carriage returns alone end no line: the whole file is the name line, without its CRs.
      {"CarriageReturnsAloneEndNoLine", crOnly,
       [&] {
         std::string name;
         for (char ch : crOnly)
           if (ch != '\r' && name.size() < 31) name += ch;
         return CallerNamed(name);
       }()},
  };
}

class BBSreadTable : public ::testing::TestWithParam<DropCase> {};

TEST_P(BBSreadTable, GivesTheCaller) {
  FakePlatform fake;
  const DropCase& row = GetParam();
  fake.WriteFile("CALLINFO.BBS", row.file);
  EXPECT_TRUE(BBSread());
  ExpectCaller(row.want);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Files, BBSreadTable, ::testing::ValuesIn(DropCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The row of the caller's screen on which the first "More?" of a display stands, counted from
// the top row of its first cleared screen.
int RowOfTheFirstMore(const std::string& output, bool ansi) {
  std::size_t top = ansi ? output.find("\x1b[H") + 3 : output.find('\f') + 1;
  std::size_t question = output.find(ansi ? "More?" : "MORE?", top);
  int row = 1;
  for (std::size_t at = top; at < question && at < output.size(); ++at) row += output[at] == '\n';
  return row;
}

// Line 23 gives the rows of the caller's screen, as hosts write it (25, say): a help page with its
// "Page 1", the blank line after it and its "More?" fills them, and its heading never scrolls
// off the top.
TEST(BBSread, HelpPagesFitTheScreenLengthOfLine23) {
  for (bool ansi : {true, false}) {
    for (int rows : {25, 23, 50}) {
      SCOPED_TRACE(std::to_string(rows) + (ansi ? " ANSI" : " plain"));
      FakePlatform fake;
      Lines lines = FullLines();
      lines[5] = ansi ? "COLOR" : "MONO";
      lines[22] = std::to_string(rows);
      lines[27] = "LOCAL";  // the caller is at the console, which the fake shows
      fake.WriteFile("CALLINFO.BBS", JoinLines(lines));
      ASSERT_TRUE(BBSread());
      std::string help;
      for (int i = 1; i <= 80; ++i) help += "help line " + std::to_string(i) + "\r\n";
      fake.WriteFile("KULVA.HLP", help);
      fake.console.Type("S");
      DISPLAYFILE("KULVA.HLP", 1, callerInfo.ansi, 1);
      EXPECT_EQ(RowOfTheFirstMore(fake.console.output, ansi), rows) << fake.console.output;
    }
  }
}

// Line 14 of the configuration against the drop file's speed index 4 (19200): a speed of the
// table wins and the drop file's line is not read, any other forced speed gives 2400, and none
// leaves the speed to the drop file.
TEST(BBSread, ForcedSpeedOfTheConfigurationMeetsTheDropFile) {
  struct Row {
    const char* line14;
    std::int16_t baud;
  };
  for (Row row : {Row{"9600", 9600}, Row{"1200", 1200}, Row{"4800", 2400}, Row{"1", 2400},
                  Row{"0", 19200}, Row{"-5", 19200}, Row{"", 19200}}) {
    SCOPED_TRACE(row.line14);
    FakePlatform fake;
    std::string config = "BBS\nSysop\nX\n0\nCALLINFO.BBS\nR\nW\nE\n0\n15\n0\n0 0 0 0 0\n0\n";
    fake.WriteFile("KULVA.CFG", config + row.line14 + "\n");
    fake.WriteFile("CALLINFO.BBS", FullWith(2, "4"));
    ASSERT_TRUE(CFGread("KULVA.CFG"));
    ASSERT_TRUE(BBSread());
    EXPECT_EQ(callerInfo.baudRate, row.baud);
  }
}

TEST(BBSread, ReadsTheConfiguredPath) {
  FakePlatform fake;
  std::filesystem::create_directory("DOORS");
  fake.WriteFile("DOORS/NODE1.BBS", JoinLines(FullLines()));
  std::strcpy(doorConfig.dropFilePath, "DOORS/NODE1.BBS");
  EXPECT_TRUE(BBSread());
  ExpectCaller(FullResult());
}

// The file cannot be opened: one log entry with the start-up caller and the path, nothing of
// the caller changed, false.
TEST(BBSread, FileThatCannotBeOpenedIsLogged) {
  for (const char* path : {"CALLINFO.BBS", "DROPS"}) {
    SCOPED_TRACE(path);
    FakePlatform fake;
    std::filesystem::create_directory("DROPS");  // a directory is no drop file
    std::strcpy(doorConfig.dropFilePath, path);
    doorConfig.options = 0x27;
    runState.runStart = fake.clock.CalendarSeconds();
    runState.startTime.hour = 9;
    runState.startTime.minute = 30;
    EXPECT_FALSE(BBSread());
    ExpectCaller(StartUpCaller());
    EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
              "File Created: File missing [07-Mar-1991 09:30 0027]\r\n"
              "UNKNOWN [COM1 2400 07-Mar-1991 09:30 0027] rem=00:00.0\r\n"
              "[BBSread] Cannot open file [" +
                  std::string(path) + "].  Abort.\r\n");
    // Standard error tells why: a directory is named as one, although the lower-case spelling
    // of its name is missing too.
    if (path == std::string("DROPS")) {
      EXPECT_EQ(fake.standardError.text,
                "kultivax: cannot open the drop file DROPS (Is a directory)\n");
    }
  }
}

// A file that names no one was written wrongly by the BBS: nobody is admitted as "UNKNOWN" or
// as a blank, and the failure is logged as the drop file's.
TEST(BBSread, FileWithoutANameIsRefused) {
  for (const std::string& file : {std::string(), FullWith(1, ""), FullWith(1, "   "),
                                  FullWith(1, "\x1b\x1b\t\x7f"), std::string("\x1a")}) {
    SCOPED_TRACE(file.substr(0, 8));
    FakePlatform fake;
    fake.WriteFile("CALLINFO.BBS", file);
    EXPECT_FALSE(BBSread());
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nUNKNOWN ["), std::string::npos) << log;
    EXPECT_NE(log.find("[BBSread] Cannot open file [CALLINFO.BBS].  Abort.\r\n"),
              std::string::npos);
  }
}

std::string Junk(unsigned seed, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>((seed >> 16) & 0xFF);
    if (byte == '\x1A') byte = (seed & 0x100) ? '\n' : '\0';  // a Ctrl-Z would end it early
    bytes += byte;
  }
  return bytes;
}

TEST(BBSread, JunkNeverOverrunsAField) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    FakePlatform fake;
    fake.WriteFile("CALLINFO.BBS", Junk(seed, 64 + seed * 97));
    if (!BBSread()) continue;  // no name in the first line
    const CallerInfo& c = callerInfo;
    EXPECT_LT(strnlen(c.callerName, sizeof c.callerName), sizeof c.callerName);
    for (const char* p = c.callerName; *p; ++p)
      EXPECT_FALSE(static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ||
                   static_cast<unsigned char>(*p) == 0x9B);
    EXPECT_LE(std::strlen(c.portName), 4u);
    EXPECT_NE(c.portName[0], '\0');
    EXPECT_TRUE(c.baudRate == 300 || c.baudRate == 1200 || c.baudRate == 2400 ||
                c.baudRate == 9600 || c.baudRate == 19200);
    EXPECT_TRUE(c.portNumber >= 0 && c.portNumber <= 9);
    EXPECT_TRUE(!c.remote || c.portNumber != 0);
  }
}

}  // namespace
}  // namespace kx::testing
