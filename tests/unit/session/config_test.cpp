// The configuration file reader: a table of files against the whole DoorConfig they give, the
// file that cannot be opened and its log line, and files of junk that must not overrun a field.
#include "session/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

// A complete configuration file, line by line.
Lines FullLines() {
  return {"Kultivax Test BBS",
          "Ada Sysop",
          "RESERVED",
          "0",
          "DOORS/CALLINFO.BBS",
          "KULVARPT",
          "KULVAWIN",
          "ORVANDE.BYE",
          "3",
          "30",
          "27",
          "5 10 15 0 500",
          "30",
          "0"};
}

// The full file with line `number` (counted from 1) replaced.
std::string FullWith(int number, const std::string& text) {
  Lines lines = FullLines();
  lines[number - 1] = text;
  return JoinLines(lines);
}

// The full file cut after its first `count` lines.
std::string FirstLines(int count) {
  Lines lines = FullLines();
  lines.resize(count);
  return JoinLines(lines);
}

// The start-up values, leaving the configuration in use as it is.
DoorConfig StartUp() {
  DoorConfig inUse = doorConfig;
  ResetDoorConfig();
  DoorConfig startUp = doorConfig;
  doorConfig = inUse;
  return startUp;
}

// What the full file gives.
DoorConfig FullResult() {
  DoorConfig c = StartUp();
  std::strcpy(c.bbsName, "Kultivax Test BBS");
  std::strcpy(c.sysopName, "Ada Sysop");
  std::strcpy(c.dropFilePath, "DOORS/CALLINFO.BBS");
  c.playsPerDay = 3;
  c.doorMinutes = 30;
  c.options = 0x27;
  std::strcpy(c.gameParamLine, "5 10 15 0 500\n");
  c.maxTurns = 30;
  c.forcedBaud = 0;
  return c;
}

DoorConfig FullResultWith(const std::function<void(DoorConfig&)>& change) {
  DoorConfig c = FullResult();
  change(c);
  return c;
}

void ExpectConfig(const DoorConfig& want) {
  const DoorConfig& got = doorConfig;
  EXPECT_STREQ(got.bbsName, want.bbsName);
  EXPECT_STREQ(got.sysopName, want.sysopName);
  EXPECT_STREQ(got.dropFilePath, want.dropFilePath);
  EXPECT_STREQ(got.reportBase, want.reportBase);
  EXPECT_STREQ(got.winnersBase, want.winnersBase);
  EXPECT_STREQ(got.exitScreenFile, want.exitScreenFile);
  EXPECT_EQ(got.playsPerDay, want.playsPerDay);
  EXPECT_EQ(got.doorMinutes, want.doorMinutes);
  EXPECT_EQ(got.options, want.options);
  EXPECT_STREQ(got.gameParamLine, want.gameParamLine);
  EXPECT_EQ(got.maxTurns, want.maxTurns);
  EXPECT_EQ(got.forcedBaud, want.forcedBaud);
}

struct ConfigCase {
  const char* name;
  std::string file;
  DoorConfig want;
  std::int16_t baudRate;  // the caller's speed after reading
};

void PrintTo(const ConfigCase& row, std::ostream* out) {
  *out << row.name;
}

std::vector<ConfigCase> ConfigCases() {
  const std::string name71(71, 'N');
  const std::string longWord(100, 'W');
  const std::string piece(165, 'A');
  const std::string paramLine = "1 2 3 4 5" + std::string(90, ' ');  // 99 characters
  const Lines full = FullLines();
  std::string crOnly = JoinLines(full, "\r");
  return {
      {"CrLfLineEnds", JoinLines(full), FullResult(), 2400},
      {"LfOnlyLineEnds", JoinLines(full, "\n"), FullResult(), 2400},
      {"NoLineEndAtTheEnd", JoinLines(full).substr(0, JoinLines(full).size() - 2), FullResult(),
       2400},
      {"BbsNameOf71Characters", FullWith(1, name71),
       FullResultWith([&](DoorConfig& c) { std::strcpy(c.bbsName, name71.c_str()); }), 2400},
      {"BbsNameOf72CharactersIsCut", FullWith(1, name71 + "X"),
       FullResultWith([&](DoorConfig& c) { std::strcpy(c.bbsName, name71.c_str()); }), 2400},
      {"EmptyBbsName", FullWith(1, ""), FullResultWith([](DoorConfig& c) { c.bbsName[0] = 0; }),
       2400},
      {"BlanksAroundBbsNameKept", FullWith(1, "  Spore Hall \t"),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.bbsName, "  Spore Hall \t"); }), 2400},
      // The names other people see may be written in UTF-8; they are kept in code page 437.
      {"Utf8NamesAreReadAsCodePage437",
       JoinLines({"Caf\xC3\xA9 \xE2\x95\x94"
                  "BBS\xE2\x95\x97",
                  "J\xC3\xBCrgen \xF0\x9F\x98\x80", "RESERVED", "0", "DOORS/CALLINFO.BBS",
                  "KULVARPT", "KULVAWIN", "ORVANDE.BYE", "3", "30", "27", "5 10 15 0 500", "30",
                  "0"}),
       FullResultWith([](DoorConfig& c) {
         std::strcpy(c.bbsName,
                     "Caf\x82 \xC9"
                     "BBS\xBB");
         std::strcpy(c.sysopName, "J\x81rgen ?");
       }),
       2400},
      {"SysopNameOf31Characters", FullWith(2, std::string(31, 'S')),
       FullResultWith(
           [](DoorConfig& c) { std::strcpy(c.sysopName, std::string(31, 'S').c_str()); }),
       2400},
      {"SysopNameOf40CharactersIsCut", FullWith(2, std::string(40, 'S')),
       FullResultWith(
           [](DoorConfig& c) { std::strcpy(c.sysopName, std::string(31, 'S').c_str()); }),
       2400},
      // A line of more than 165 characters is read in two pieces: its tail is line 2, and every
      // later line moves down by one.
      {"LineLongerThanAPieceSpillsIntoTheNext",
       JoinLines({piece + "BBBBB", "Ada Sysop", "X", "0", "DROP.BBS", "R", "W", "E.BYE", "3", "30",
                  "27", "1 2 3 4 5", "30", "0"}),
       FullResultWith([&](DoorConfig& c) {
         std::strcpy(c.bbsName, piece.substr(0, 71).c_str());
         std::strcpy(c.sysopName, "BBBBB");
         std::strcpy(c.dropFilePath, "0");
         std::strcpy(c.reportBase, "DROP.BBS");
         std::strcpy(c.winnersBase, "R");
         std::strcpy(c.exitScreenFile, "W");
         c.playsPerDay = -1;  // "E.BYE" is no number
         c.doorMinutes = 3;
         c.options = 0x30;
         std::strcpy(c.gameParamLine, "27\n");
         c.maxTurns = 1;
         c.forcedBaud = 30;
       }),
       2400},
      {"WordsTakeTheFirstWordOfTheLine", FullWith(5, "  \tC:\\BBS\\DROP.BBS  extra"),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.dropFilePath, "C:\\BBS\\DROP.BBS"); }),
       2400},
      {"WordOf100CharactersIsCutTo79", FullWith(6, longWord), FullResultWith([&](DoorConfig& c) {
         std::strcpy(c.reportBase, longWord.substr(0, 79).c_str());
       }),
       2400},
      {"EmptyExitScreenLineKeepsItsName", FullWith(8, "   "), FullResult(), 2400},
      {"PlaysPerDayZero", FullWith(9, "0"),
       FullResultWith([](DoorConfig& c) { c.playsPerDay = 0; }), 2400},
      {"PlaysPerDayWithoutNumber", FullWith(9, "unlimited"),
       FullResultWith([](DoorConfig& c) { c.playsPerDay = -1; }), 2400},
      {"NumberStopsAtItsEnd", FullWith(10, "  -2x5"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = -2; }), 2400},
      {"PlusSign", FullWith(10, "+45"), FullResultWith([](DoorConfig& c) { c.doorMinutes = 45; }),
       2400},
      {"LoneSignIsNoNumber", FullWith(10, "- 5"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 15; }), 2400},
      {"TooLargeNumberSaturates", FullWith(10, "99999"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 32767; }), 2400},
      {"TooSmallNumberSaturates", FullWith(13, "-123456789012"),
       FullResultWith([](DoorConfig& c) { c.maxTurns = -32768; }), 2400},
      {"OptionsHex3FSetsEveryFeature", FullWith(11, "3F"),
       FullResultWith([](DoorConfig& c) { c.options = 0x3F; }), 2400},
      {"OptionsHexLowerCaseAndPrefix", FullWith(11, " 0x3f"),
       FullResultWith([](DoorConfig& c) { c.options = 0x3F; }), 2400},
      {"OptionsZeroDisablesEveryFeature", FullWith(11, "0"),
       FullResultWith([](DoorConfig& c) { c.options = 0; }), 2400},
      {"OptionsWithoutNumber", FullWith(11, "none"),
       FullResultWith([](DoorConfig& c) { c.options = 0; }), 2400},
      {"OptionsTooLargeSaturate", FullWith(11, "123456"),
       FullResultWith([](DoorConfig& c) { c.options = 0xFFFF; }), 2400},
      {"EmptyGameParamLineKeepsItsLineEnd", FullWith(12, ""),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.gameParamLine, "\n"); }), 2400},
      // Line 12 is read in a piece of 100 bytes: a line of 101 characters leaves its last two
      // as line 13, which then gives the turn limit, and line 13 gives the speed.
      {"LongGameParamLineSpillsIntoTheTurnLimit", FullWith(12, paramLine + "77"),
       FullResultWith([&](DoorConfig& c) {
         std::strcpy(c.gameParamLine, paramLine.c_str());
         c.maxTurns = 77;
         c.forcedBaud = 30;
       }),
       2400},
      {"ForcedSpeed9600", FullWith(14, "9600"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 9600; }), 9600},
      {"ForcedSpeed19200", FullWith(14, "19200"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 19200; }), 19200},
      {"ForcedSpeedOutsideTheTableGives2400", FullWith(14, "4800"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 4800; }), 2400},
      {"ForcedSpeedZeroLeavesItToTheDropFile", FullWith(14, "0"), FullResult(), 2400},
      {"ForcedSpeedWithoutNumber", FullWith(14, ""),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = -1; }), 2400},
      {"LinesAfterTheFourteenthAreNotRead", JoinLines(full) + "9600\r\nmore\r\n", FullResult(),
       2400},
      {"EmptyFileKeepsEveryStartUpValue", "", StartUp(), 2400},
      {"ShortFileKeepsTheRestAtStartUp", FirstLines(3),
       [] {
         DoorConfig c = StartUp();
         std::strcpy(c.bbsName, "Kultivax Test BBS");
         std::strcpy(c.sysopName, "Ada Sysop");
         return c;
       }(),
       2400},
      {"FileEndingBeforeTheGameParamLine", FirstLines(11), FullResultWith([](DoorConfig& c) {
         std::strcpy(c.gameParamLine, "0 0 0 0 0 0 0");
         c.maxTurns = -1;
         c.forcedBaud = -1;
       }),
       2400},
      {"CtrlZEndsTheFile", FirstLines(10) + "\x1A" + "3F\r\n", FullResultWith([](DoorConfig& c) {
         c.options = 0;
         std::strcpy(c.gameParamLine, "0 0 0 0 0 0 0");
         c.maxTurns = -1;
         c.forcedBaud = -1;
       }),
       2400},
      {"NulByteEndsTheLinesText", FullWith(1, std::string("Spore\0Hall", 10)),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.bbsName, "Spore"); }), 2400},
      // Carriage returns alone end no line: the whole file is line 1.
      {"CarriageReturnsAloneEndNoLine", crOnly,
       [&] {
         DoorConfig c = StartUp();
         std::strcpy(c.bbsName, crOnly.substr(0, 71).c_str());
         return c;
       }(),
       2400},
  };
}

class CFGreadTable : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(CFGreadTable, GivesTheConfiguration) {
  FakePlatform fake;
  const ConfigCase& row = GetParam();
  fake.WriteFile("KULVA.CFG", row.file);
  EXPECT_TRUE(CFGread("KULVA.CFG"));
  ExpectConfig(row.want);
  EXPECT_EQ(callerInfo.baudRate, row.baudRate);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Files, CFGreadTable, ::testing::ValuesIn(ConfigCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CFGread, ReadsThePathItIsGiven) {
  FakePlatform fake;
  fake.WriteFile("KULVA.CFG", FullWith(1, "Wrong BBS"));
  fake.WriteFile("OTHER.CFG", JoinLines(FullLines()));
  EXPECT_TRUE(CFGread("OTHER.CFG"));
  ExpectConfig(FullResult());
}

// The file cannot be opened: one log entry naming the path, nothing of the configuration
// changed, false.
TEST(CFGread, FileThatCannotBeOpenedIsLogged) {
  for (const char* path : {"KULVA.CFG", "CONFIGS"}) {
    SCOPED_TRACE(path);
    FakePlatform fake;
    std::filesystem::create_directory("CONFIGS");  // a directory is no configuration file
    runState.runStart = fake.clock.CalendarSeconds();
    runState.startTime.hour = 14;
    runState.startTime.minute = 5;
    EXPECT_FALSE(CFGread(path));
    ExpectConfig(StartUp());
    EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
              "File Created: File missing [07-Mar-1991 14:05 0000]\r\n"
              "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=00:00.0\r\n"
              "[CFGread] Cannot open file [" +
                  std::string(path) + "].\r\n");
  }
}

// A file that opens but cannot be read is read as an empty one.
TEST(CFGread, FailedReadKeepsTheStartUpValues) {
  FakePlatform fake;
  fake.WriteFile("KULVA.CFG", JoinLines(FullLines()));
  fake.files.failAt = 2;  // the open is the first operation, the first read the second
  EXPECT_TRUE(CFGread("KULVA.CFG"));
  ExpectConfig(StartUp());
}

// Bytes of every kind but the Ctrl-Z that would end the file early, with long and short lines.
std::string Junk(unsigned seed, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>((seed >> 16) & 0xFF);
    if (byte == '\x1A') byte = (seed & 0x100) ? '\n' : '\0';
    bytes += byte;
  }
  return bytes;
}

bool Terminated(const char* field, std::size_t size) {
  return strnlen(field, size) < size;
}

TEST(CFGread, JunkNeverOverrunsAField) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    FakePlatform fake;
    fake.WriteFile("KULVA.CFG", Junk(seed, 64 + seed * 97));
    EXPECT_TRUE(CFGread("KULVA.CFG"));
    const DoorConfig& c = doorConfig;
    EXPECT_TRUE(Terminated(c.bbsName, sizeof c.bbsName));
    EXPECT_TRUE(Terminated(c.sysopName, sizeof c.sysopName));
    EXPECT_TRUE(Terminated(c.dropFilePath, sizeof c.dropFilePath));
    EXPECT_TRUE(Terminated(c.reportBase, sizeof c.reportBase));
    EXPECT_TRUE(Terminated(c.winnersBase, sizeof c.winnersBase));
    EXPECT_TRUE(Terminated(c.exitScreenFile, sizeof c.exitScreenFile));
    EXPECT_TRUE(Terminated(c.gameParamLine, sizeof c.gameParamLine));
    EXPECT_TRUE(c.dropFilePath[0] != '\0');  // a word is never empty
    EXPECT_TRUE(c.exitScreenFile[0] != '\0');
  }
}

}  // namespace
}  // namespace kx::testing
