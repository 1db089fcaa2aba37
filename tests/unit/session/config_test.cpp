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
#include "timekeeping/event_log.h"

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
          "5 10 15 0 150",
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
  // ExpectConfig(StartUp()) runs this function before it compares. Without the copy back, the live
  // configuration would be the start-up one by then, and the comparison would pass whatever
  // CFGread had stored.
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
  std::strcpy(c.gameParamLine, "5 10 15 0 150\n");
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
  std::int16_t baudRate;    // the caller's speed after reading
  std::string warned = {};  // the lines on standard error, each after "kultivax: KULVA.CFG "
};

void PrintTo(const ConfigCase& row, std::ostream* out) {
  *out << row.name;
}

std::vector<ConfigCase> ConfigCases() {
  const std::string name71(71, 'N');
  const std::string longWord(100, 'W');
  const std::string piece(165, 'A');
  const std::string paramLine = "1 2 3 4 150" + std::string(88, ' ');  // 99 characters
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
       FullResultWith([&](DoorConfig& c) { std::strcpy(c.bbsName, name71.c_str()); }), 2400,
       "line 1, the BBS name: the line is longer than 71 characters, so its first 71 are used"},
      {"EmptyBbsName", FullWith(1, ""), FullResultWith([](DoorConfig& c) { c.bbsName[0] = 0; }),
       2400},
      {"BlanksAroundBbsNameKept", FullWith(1, "  Spore Hall \t"),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.bbsName, "  Spore Hall \t"); }), 2400},
      // The names other people see may be written in UTF-8; they are kept in code page 437.
      {"Utf8NamesAreReadAsCodePage437",
       JoinLines({"Caf\xC3\xA9 \xE2\x95\x94"
                  "BBS\xE2\x95\x97",
                  "J\xC3\xBCrgen \xF0\x9F\x98\x80", "RESERVED", "0", "DOORS/CALLINFO.BBS",
                  "KULVARPT", "KULVAWIN", "ORVANDE.BYE", "3", "30", "27", "5 10 15 0 150", "30",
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
       2400,
       "line 2, the sysop's name: the line is longer than 31 characters, so its first 31 are "
       "used"},
      // A line of more than 165 characters is cut there, and the rest of it is passed over.
      {"LineLongerThanAPieceIsCut",
       JoinLines({piece + "BBBBB", "Ada Sysop", "X", "0", "DROP.BBS", "R", "W", "E.BYE", "3", "30",
                  "27", "1 2 3 4 150", "30", "0"}),
       FullResultWith([&](DoorConfig& c) {
         std::strcpy(c.bbsName, piece.substr(0, 71).c_str());
         std::strcpy(c.dropFilePath, "DROP.BBS");
         std::strcpy(c.reportBase, "R");
         std::strcpy(c.winnersBase, "W");
         std::strcpy(c.exitScreenFile, "E.BYE");
         std::strcpy(c.gameParamLine, "1 2 3 4 150\n");
       }),
       2400,
       "line 1, the BBS name: the line is longer than 71 characters, so its first 71 are used"},
      {"WordsTakeTheFirstWordOfTheLine", FullWith(5, "  \tC:\\BBS\\DROP.BBS  extra"),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.dropFilePath, "C:\\BBS\\DROP.BBS"); }),
       2400},
      {"WordOf100CharactersIsCutTo79", FullWith(6, longWord), FullResultWith([&](DoorConfig& c) {
         std::strcpy(c.reportBase, longWord.substr(0, 79).c_str());
       }),
       2400,
       "line 6, the report bulletins: \"WWWWWWWWWWWWWWWWWWWWWWWW...\" is longer than 79 "
       "characters, so its first 79 are used"},
      {"EmptyExitScreenLineKeepsItsName", FullWith(8, "   "), FullResult(), 2400,
       "line 8, the exit screen: the line holds no word, so ORVANDE.BYE is used"},
      {"PlaysPerDayZero", FullWith(9, "0"),
       FullResultWith([](DoorConfig& c) { c.playsPerDay = 0; }), 2400},
      {"PlaysPerDayWithoutNumber", FullWith(9, "unlimited"),
       FullResultWith([](DoorConfig& c) { c.playsPerDay = -1; }), 2400,
       "line 9, the plays per day: \"unlimited\" is no number, so there is no limit"},
      {"NumberStopsAtItsEnd", FullWith(10, "  -2x5"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = -2; }), 2400,
       "line 10, the door minutes: \"-2x5\" is less than 1, so a caller has no time to play"},
      {"DoorMinutesBeyondWhatTheClockCounts", FullWith(10, "547"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 547; }), 2400,
       "line 10, the door minutes: \"547\" is more than 546, the longest run the door can time, "
       "so a run lasts 546 minutes at the most"},
      {"DoorMinutes546", FullWith(10, "546"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 546; }), 2400},
      {"PlusSign", FullWith(10, "+45"), FullResultWith([](DoorConfig& c) { c.doorMinutes = 45; }),
       2400},
      {"LoneSignIsNoNumber", FullWith(10, "- 5"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 15; }), 2400,
       "line 10, the door minutes: \"-\" is no number, so 15 is used"},
      {"TooLargeNumberSaturates", FullWith(10, "99999"),
       FullResultWith([](DoorConfig& c) { c.doorMinutes = 32767; }), 2400,
       "line 10, the door minutes: \"99999\" is outside -32768 to 32767, so 32767 is used"},
      {"TooSmallNumberSaturates", FullWith(13, "-123456789012"),
       FullResultWith([](DoorConfig& c) { c.maxTurns = -32768; }), 2400,
       "line 13, the turn limit: \"-123456789012\" is outside -32768 to 32767, so -32768 is "
       "used"},
      {"NoTurnLimit", FullWith(13, ""), FullResultWith([](DoorConfig& c) { c.maxTurns = -1; }),
       2400, "line 13, the turn limit: the line is empty, so there is no turn limit"},
      {"OptionsHex3FSetsEveryFeature", FullWith(11, "3F"),
       FullResultWith([](DoorConfig& c) { c.options = 0x3F; }), 2400},
      {"OptionsHexLowerCaseAndPrefix", FullWith(11, " 0x3f"),
       FullResultWith([](DoorConfig& c) { c.options = 0x3F; }), 2400},
      {"OptionsZeroDisablesEveryFeature", FullWith(11, "0"),
       FullResultWith([](DoorConfig& c) { c.options = 0; }), 2400},
      {"OptionsWithoutNumber", FullWith(11, "none"),
       FullResultWith([](DoorConfig& c) { c.options = 0; }), 2400,
       "line 11, the options: \"none\" is no hexadecimal number, so 0 is used and no feature is "
       "on"},
      {"OptionsTooLargeSaturate", FullWith(11, "123456"),
       FullResultWith([](DoorConfig& c) { c.options = 0xFFFF; }), 2400,
       "line 11, the options: \"123456\" holds bits that are no feature (FF80), so FFFF is used "
       "and those bits do nothing"},
      {"OptionsWithTheWebPages", FullWith(11, "7F"),
       FullResultWith([](DoorConfig& c) { c.options = 0x7F; }), 2400},
      {"EmptyGameParamLineKeepsItsLineEnd", FullWith(12, ""),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.gameParamLine, "\n"); }), 2400,
       "line 12, the feedings: the line ends before it, so 0 is used and none are given\n"
       "kultivax: KULVA.CFG line 12, the radiation units: the line ends before it, so 0 is used "
       "and none are given\n"
       "kultivax: KULVA.CFG line 12, the vaccines: the line ends before it, so 0 is used and none "
       "are given\n"
       "kultivax: KULVA.CFG line 12, the win threshold: the line ends before it, so a new game "
       "keeps the threshold of the game before (100 for the first game)"},
      // Line 12 is read in a piece of 100 bytes: the rest of a longer line is passed over.
      {"LongGameParamLineIsCut", FullWith(12, paramLine + "77"),
       FullResultWith([&](DoorConfig& c) { std::strcpy(c.gameParamLine, paramLine.c_str()); }),
       2400},
      {"GameParamsOutOfRange", FullWith(12, "1000 -1 999 -5 99"),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.gameParamLine, "1000 -1 999 -5 99\n"); }),
       2400,
       "line 12, the feedings: \"1000\" is outside 0 to 999, so 2 is used\n"
       "kultivax: KULVA.CFG line 12, the radiation units: \"-1\" is outside 0 to 999, so 2 is "
       "used\n"
       "kultivax: KULVA.CFG line 12, the win threshold: \"99\" is outside 100 to 200, so 100 is "
       "used"},
      {"ForcedSpeed9600", FullWith(14, "9600"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 9600; }), 9600},
      {"ForcedSpeed19200", FullWith(14, "19200"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 19200; }), 19200},
      {"ForcedSpeedOutsideTheTableGives2400", FullWith(14, "4800"),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = 4800; }), 2400,
       "line 14, the forced speed: \"4800\" is none of 300, 1200, 2400, 9600 and 19200, so 2400 "
       "is used"},
      {"ForcedSpeedZeroLeavesItToTheDropFile", FullWith(14, "0"), FullResult(), 2400},
      {"ForcedSpeedWithoutNumber", FullWith(14, ""),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = -1; }), 2400,
       "line 14, the forced speed: the line is empty, so no speed is forced"},
      {"LinesAfterTheFourteenthAreNotRead", JoinLines(full) + "9600\r\nmore\r\n", FullResult(),
       2400},
      {"EmptyFileKeepsEveryStartUpValue", "", StartUp(), 2400,
       "holds no line, so every setting keeps its start-up value"},
      {"ShortFileKeepsTheRestAtStartUp", FirstLines(3),
       [] {
         DoorConfig c = StartUp();
         std::strcpy(c.bbsName, "Kultivax Test BBS");
         std::strcpy(c.sysopName, "Ada Sysop");
         return c;
       }(),
       2400, "ends after line 3, so lines 4 to 14 keep their start-up values"},
      {"FileEndingBeforeTheGameParamLine", FirstLines(11), FullResultWith([](DoorConfig& c) {
         std::strcpy(c.gameParamLine, "0 0 0 0 0 0 0");
         c.maxTurns = -1;
         c.forcedBaud = -1;
       }),
       2400, "ends after line 11, so lines 12 to 14 keep their start-up values"},
      {"FileEndingBeforeTheSpeed", FirstLines(13),
       FullResultWith([](DoorConfig& c) { c.forcedBaud = -1; }), 2400,
       "ends after line 13, so line 14 keeps its start-up value"},
      {"CtrlZEndsTheFile", FirstLines(10) + "\x1A" + "3F\r\n", FullResultWith([](DoorConfig& c) {
         c.options = 0;
         std::strcpy(c.gameParamLine, "0 0 0 0 0 0 0");
         c.maxTurns = -1;
         c.forcedBaud = -1;
       }),
       2400, "ends after line 10, so lines 11 to 14 keep their start-up values"},
      {"NulByteEndsTheLinesText", FullWith(1, std::string("Spore\0Hall", 10)),
       FullResultWith([](DoorConfig& c) { std::strcpy(c.bbsName, "Spore"); }), 2400},
      // Carriage returns alone end no line: the whole file is line 1.
      {"CarriageReturnsAloneEndNoLine", crOnly,
       [&] {
         DoorConfig c = StartUp();
         std::strcpy(c.bbsName, crOnly.substr(0, 71).c_str());
         return c;
       }(),
       2400,
       "line 1, the BBS name: the line is longer than 71 characters, so its first 71 are used\n"
       "kultivax: KULVA.CFG ends after line 1, so lines 2 to 14 keep their start-up values"},
  };
}

class CFGreadTable : public ::testing::TestWithParam<ConfigCase> {};

// Every row gives its configuration; a line that holds no usable value, or one out of its
// range, is named on standard error and in the log, and a good file says nothing at all.
TEST_P(CFGreadTable, GivesTheConfiguration) {
  FakePlatform fake;
  const ConfigCase& row = GetParam();
  fake.WriteFile("KULVA.CFG", row.file);
  EXPECT_TRUE(CFGread("KULVA.CFG"));
  ExpectConfig(row.want);
  EXPECT_EQ(callerInfo.baudRate, row.baudRate);
  EXPECT_EQ(fake.standardError.text,
            row.warned.empty() ? "" : "kultivax: KULVA.CFG " + row.warned + "\n");
  EXPECT_EQ(fake.FileExists("KULVA.ERR"), !row.warned.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, CFGreadTable, ::testing::ValuesIn(ConfigCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A parameter line with commas gives the feedings alone: the sysop is told, in the log and on
// standard error, which values cannot be read and what a new game takes for them.
TEST(CFGread, GameParamLineWithCommasIsNamed) {
  FakePlatform fake;
  runState.runStart = fake.clock.CalendarSeconds();
  runState.startTime.hour = 14;
  runState.startTime.minute = 5;
  fake.WriteFile("KULVA.CFG", FullWith(12, "5,3,4,0,150"));
  ASSERT_TRUE(CFGread("KULVA.CFG"));
  EXPECT_STREQ(doorConfig.gameParamLine, "5,3,4,0,150\n");  // read as it always was
  const std::string stop = ": reading stops at \",3,4,0,150\", so ";
  const std::string none = stop + "0 is used and none are given";
  const std::string kept =
      stop + "a new game keeps the threshold of the game before (100 for the first game)";
  EXPECT_EQ(fake.standardError.text, "kultivax: KULVA.CFG line 12, the radiation units" + none +
                                         "\n" + "kultivax: KULVA.CFG line 12, the vaccines" + none +
                                         "\n" + "kultivax: KULVA.CFG line 12, the win threshold" +
                                         kept + "\n");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "File Created: File missing [07-Mar-1991 14:05 0027]\r\n"
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0027] rem=00:00.0\r\n"
            "[CFGread] KULVA.CFG line 12, the radiation units" +
                none + ".\r\n" + "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0027] rem=00:00.0\r\n" +
                "[CFGread] KULVA.CFG line 12, the vaccines" + none + ".\r\n" +
                "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0027] rem=00:00.0\r\n" +
                "[CFGread] KULVA.CFG line 12, the win threshold" + kept + ".\r\n");
  // The first game, made next, starts the log without wiping what the sysop must read.
  const std::string warned = fake.ReadFile("KULVA.ERR");
  LogCreated("Initial");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            warned + "File Created: Initial [07-Mar-1991 14:05 0027]\r\n");
}

// A line of 300 characters, at any place, is cut and the rest of it passed over: every other
// line gives what it gave. Its tail holds what no number or word takes (a tab ends them).
TEST(CFGread, LongLineAtEveryPlaceKeepsTheLinesAfterIt) {
  for (int number = 1; number <= 14; ++number) {
    SCOPED_TRACE(number);
    std::string line = FullLines()[number - 1] + "\t";
    line += std::string(300 - line.size(), 'x');
    FakePlatform fake;
    fake.WriteFile("KULVA.CFG", FullWith(number, line));
    ASSERT_TRUE(CFGread("KULVA.CFG"));
    ExpectConfig(FullResultWith([&](DoorConfig& c) {
      if (number == 1) std::strcpy(c.bbsName, line.substr(0, 71).c_str());
      if (number == 2) std::strcpy(c.sysopName, line.substr(0, 31).c_str());
      if (number == 12) std::strcpy(c.gameParamLine, line.substr(0, 99).c_str());
    }));
    bool name = number == 1 || number == 2;
    EXPECT_EQ(fake.standardError.text.empty(), !name) << fake.standardError.text;
  }
}

// Notepad saves a file in UTF-8 with a byte-order mark before its first line: the mark is no
// part of the BBS's name. A mark elsewhere is text like any other.
TEST(CFGread, ByteOrderMarkAtTheStartIsPassedOver) {
  FakePlatform fake;
  fake.WriteFile("KULVA.CFG", "\xEF\xBB\xBF" + JoinLines(FullLines()));
  ASSERT_TRUE(CFGread("KULVA.CFG"));
  ExpectConfig(FullResult());
  EXPECT_EQ(fake.standardError.text, "");
  fake.WriteFile("KULVA.CFG", "\xEF\xBB\xBF\xEF\xBB\xBF" + JoinLines(FullLines()));
  ASSERT_TRUE(CFGread("KULVA.CFG"));
  EXPECT_STREQ(doorConfig.bbsName, "?Kultivax Test BBS");
}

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
  // KULVA.CFG is absent and CONFIGS is a folder. On Linux a folder can be opened for reading and
  // fails at the first read, so it needs a case of its own.
  for (const char* path : {"KULVA.CFG", "CONFIGS"}) {
    SCOPED_TRACE(path);
    // The fake is declared inside the loop because the whole log is compared below: an entry left
    // from the first path would make the second one fail.
    FakePlatform fake;
    std::filesystem::create_directory("CONFIGS");  // a directory is no configuration file
    // The run starts at the fake clock's present second and at 14:05, so the times in the entry
    // are known and the log can be compared whole.
    runState.runStart = fake.clock.CalendarSeconds();
    runState.startTime.hour = 14;
    runState.startTime.minute = 5;
    EXPECT_FALSE(CFGread(path));
    ExpectConfig(StartUp());
    // The log did not exist before, so it opens with the line about its creation. The caller is
    // UNKNOWN on COM1 at 2400 because no drop file has been read.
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
  // The result tells whether the file opened, so a failed read still gives true.
  EXPECT_TRUE(CFGread("KULVA.CFG"));
  ExpectConfig(StartUp());
}

// Bytes of every kind but the Ctrl-Z that would end the file early, with long and short lines.
std::string Junk(unsigned seed, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Unsigned arithmetic wraps, so a seed gives the same bytes in each run and a failing seed can
    // be repeated. Bits 16 to 23 are used because the low bits of such a generator repeat after a
    // few steps.
    char byte = static_cast<char>((seed >> 16) & 0xFF);
    // Bit 8 of the seed lies outside the byte just taken, so it still varies, and a Ctrl-Z becomes
    // either a line feed or a NUL.
    if (byte == '\x1A') byte = (seed & 0x100) ? '\n' : '\0';
    bytes += byte;
  }
  return bytes;
}

bool Terminated(const char* field, std::size_t size) {
  // strnlen stops at size and returns it when no NUL was found, so an unterminated field gives
  // false without being read past its end.
  return strnlen(field, size) < size;
}

TEST(CFGread, JunkNeverOverrunsAField) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    FakePlatform fake;
    // Sizes run from 161 bytes for seed 1 to 3944 for seed 40, so the junk covers a file shorter
    // than one 165-character piece as well as far longer ones.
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
