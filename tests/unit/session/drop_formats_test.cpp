// The drop files of today's hosts: DOOR32.SYS, DOOR.SYS and DORINFO1.DEF as they write them
// (lower-case names, LF line ends, short files, speeds outside the door's table, empty names),
// the table from a file's name to its format, and the lookup of the name in lower and upper
// case.
#include "session/drop_formats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "session/config.h"
#include "support/caller_expect.h"
#include "support/fake_platform.h"
#include "support/game_files.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;
using Change = std::function<void(CallerInfo&)>;
// Lines replaced, numbered from 1.
using Edits = std::vector<std::pair<int, std::string>>;

// A whole file of one format, as a host writes it, and the caller it gives. The lines the door
// passes over hold text that would change a field if it were read in the wrong place.
struct Layout {
  // Both the file written and the configured path take this name, and the name alone picks the
  // format, so it has to suit the lines.
  const char* fileName;
  Lines lines;
  // The complete expected caller. Rows copy it and change only the fields their edit touches, so a
  // field that moves unexpectedly fails the row.
  CallerInfo result;
};

Layout Door32() {
  CallerInfo c = StartUpCaller();
  std::strcpy(c.callerName, "Spore Lord");
  c.baudRate = 38400;
  c.minutesLeft = 45;
  c.screenLines = 24;
  c.remote = true;
  // The port word is built from the node and holds at most four characters: node 3 gives NOD3, 12
  // gives N12, 999 gives N999, and 1000 no longer fits.
  std::strcpy(c.portName, "NOD3");
  // Stays the same whether the handle is a socket or a serial device; the rows that fall back to
  // the console expect 0 instead.
  c.portNumber = kHandedLinePort;
  c.lineKind = LineKind::kTelnetSocket;
  c.lineHandle = 7;
  c.nodeNumber = 3;
  return {"door32.sys",
          {"2", "7", "38400", "Ferment 2.1 0 COM2", "99", "John Caller", "Spore Lord", "255", "45",
           "1", "3"},
          c};
}

Layout DoorSys() {
  CallerInfo c = StartUpCaller();
  std::strcpy(c.callerName, "JOHN CALLER");
  c.baudRate = 19200;
  c.minutesLeft = 45;
  c.screenLines = 24;
  c.remote = true;
  std::strcpy(c.portName, "COM1");
  c.portNumber = 1;
  c.lineKind = LineKind::kSerialDevice;
  c.nodeNumber = 2;
  Lines lines(52, "3 NG COM2:");
  lines[0] = "COM1:";
  lines[1] = "19200";
  lines[3] = "2";
  lines[9] = "JOHN CALLER";
  lines[18] = "45";
  lines[19] = "GR";
  lines[20] = "24";
  return {"door.sys", lines, c};
}

Layout Dorinfo() {
  CallerInfo c = StartUpCaller();
  std::strcpy(c.callerName, "JOHN CALLER");
  c.baudRate = 19200;
  c.minutesLeft = 45;
  c.screenLines = 24;
  c.remote = true;
  std::strcpy(c.portName, "COM1");
  c.portNumber = 1;
  c.lineKind = LineKind::kSerialDevice;
  c.nodeNumber = 1;
  return {"dorinfo1.def",
          {"ORVANDE VALLEY BBS", "MIRA", "KOSKINEN", "COM1", "19200 BAUD,N,8,1", "0", "JOHN",
           "CALLER", "COM2", "1", "30", "45", "-1"},
          c};
}

struct FormatCase {
  const char* name;
  std::string fileName;
  std::string file;
  CallerInfo want;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the bytes of the struct.
void PrintTo(const FormatCase& row, std::ostream* out) {
  *out << row.name;
}

// The layout's file with `edits`, cut to its first `keep` lines, with LF line ends; the caller
// it gives is the layout's with `change`.
FormatCase Row(const char* name, const Layout& layout, const Edits& edits,
               const Change& change = {}, std::size_t keep = SIZE_MAX) {
  // A copy, because one layout serves all the rows of its table.
  Lines lines = layout.lines;
  // Edits come before the cut, so one that lies beyond `keep` is lost. Each number must be from 1
  // to the layout's line count, since the index is not checked.
  for (const auto& [number, text] : edits) lines[number - 1] = text;
  // Only ever shortens: resize with the default SIZE_MAX would try to grow the vector, hence the
  // test.
  if (keep < lines.size()) lines.resize(keep);
  CallerInfo want = layout.result;
  // Calling an empty std::function throws, so `{}` stands for a row that gives the layout's caller
  // unchanged.
  if (change) change(want);
  return {name, layout.fileName, JoinLines(lines, "\n"), want};
}

FormatCase Short(const char* name, const Layout& layout, std::size_t keep, const Change& change) {
  return Row(name, layout, {}, change, keep);
}

// JoinLines without a second argument ends lines with CR LF, where Row asks for LF; both must give
// the same caller.
FormatCase CrLf(const Layout& layout) {
  return {"CrLfLineEnds", layout.fileName, JoinLines(layout.lines), layout.result};
}

// The change runs after this function has returned, so it captures the name by value. The copy is
// unbounded: pass the name as it stands after the cut, at most 31 characters.
Change Name(const std::string& name) {
  return [=](CallerInfo& c) { std::strcpy(c.callerName, name.c_str()); };
}
// 32 bits wide, because these formats keep speeds such as 115200 and hold a huge one at
// 2147483647.
Change Baud(std::int32_t baud) {
  return [=](CallerInfo& c) { c.baudRate = baud; };
}
Change Ansi(bool ansi) {
  return [=](CallerInfo& c) { c.ansi = ansi; };
}
// A caller at the console on port word `portName`.
Change Local(const char* portName) {
  // These five fields move together when a caller falls back to the console. The node is left
  // alone: a DOOR32.SYS with line type 0 still gives node 3, though its port word becomes COM0
  // instead of NOD3.
  return [=](CallerInfo& c) {
    c.remote = false;
    c.lineKind = LineKind::kConsole;
    c.lineHandle = kNoLineHandle;
    std::strcpy(c.portName, portName);
    c.portNumber = 0;
  };
}
Change Node(std::int16_t node, const char* portName) {
  return [=](CallerInfo& c) {
    c.nodeNumber = node;
    std::strcpy(c.portName, portName);
  };
}
// Applies `first` and then `second`, so the second wins where both set the same field.
Change Both(const Change& first, const Change& second) {
  return [=](CallerInfo& c) {
    first(c);
    second(c);
  };
}

std::vector<FormatCase> Door32Cases() {
  const Layout l = Door32();
  return {
      Row("AliasIsTheName", l, {}),
      CrLf(l),
      Row("EmptyAliasGivesTheRealName", l, {{7, ""}}, Name("John Caller")),
      Row("BlankAliasGivesTheRealName", l, {{7, "   "}}, Name("John Caller")),
      Row("ControlCharactersLeftOutOfTheName", l, {{7, "\x1b[1mSpore\a Lord\x7f"}},
          Name("[1mSpore Lord")),
      Row("LongAliasIsCut", l, {{7, std::string(40, 'A')}}, Name(std::string(31, 'A'))),
      Row("CommType0IsTheConsole", l, {{1, "0"}}, Local("COM0")),
      Row("CommType1IsTheSerialDeviceOfTheHandle", l, {{1, "1"}},
          [](CallerInfo& c) { c.lineKind = LineKind::kSerialDevice; }),
      Row("UnknownCommTypeIsTheConsole", l, {{1, "3"}}, Local("COM0")),
      Row("NoCommTypeIsTheConsole", l, {{1, ""}}, Local("COM0")),
      Row("SocketWithoutAHandleIsTheConsole", l, {{2, ""}}, Local("COM0")),
      Row("NegativeHandleIsTheConsole", l, {{2, "-1"}}, Local("COM0")),
      Row("Handle0", l, {{2, "0"}}, [](CallerInfo& c) { c.lineHandle = 0; }),
      Row("SpeedOutsideTheTableIsKept", l, {{3, "115200"}}, Baud(115200)),
      Row("TableSpeed", l, {{3, "300"}}, Baud(300)),
      Row("HugeSpeedIsHeld", l, {{3, "99999999999"}}, Baud(2147483647)),
      Row("Speed0IsUnknown", l, {{3, "0"}}, Baud(2400)),
      Row("NegativeSpeedIsUnknown", l, {{3, "-9600"}}, Baud(2400)),
      Row("NoSpeedIsUnknown", l, {{3, "fast"}}, Baud(2400)),
      Row("EmulationAsciiIsPlain", l, {{10, "0"}}, Ansi(false)),
      Row("EmulationAvatarIsAnsi", l, {{10, "2"}}, Ansi(true)),
      Row("RicherEmulationIsAnsi", l, {{10, "5"}}, Ansi(true)),
      Row("NegativeEmulationIsPlain", l, {{10, "-1"}}, Ansi(false)),
      Row("NoEmulationKeepsAnsi", l, {{10, ""}}, Ansi(true)),
      Row("NoMinutes", l, {{9, ""}}, [](CallerInfo& c) { c.minutesLeft = 0; }),
      Row("TooManyMinutesSaturate", l, {{9, "100000"}},
          [](CallerInfo& c) { c.minutesLeft = 32767; }),
      Row("TwoDigitNode", l, {{11, "12"}}, Node(12, "N12")),
      Row("ThreeDigitNode", l, {{11, "999"}}, Node(999, "N999")),
      Row("NodeTooLongForThePortWordNamesTheSocket", l, {{11, "1000"}}, Node(1000, "TCP")),
      Row("Node0NamesTheSocket", l, {{11, "0"}}, Node(0, "TCP")),
      Row("SerialLineWithoutANode", l, {{1, "1"}, {11, ""}},
          Both(Node(0, "TTY"), [](auto& c) { c.lineKind = LineKind::kSerialDevice; })),
      Short("FileEndingAfterTheAlias", l, 7,
            Both(Node(0, "TCP"), [](CallerInfo& c) { c.minutesLeft = 0; })),
      Short("FileEndingBeforeTheNode", l, 10, Node(0, "TCP")),
      Short("FileEndingAfterTheRealName", l, 6,
            Both(Name("John Caller"),
                 [](CallerInfo& c) {
                   // With six lines there is no alias, no minutes and no node: the real name is
                   // used, the minutes are 0 and not the start-up value, and the port word falls
                   // back to TCP because a socket without a node has no number to show.
                   c.minutesLeft = 0;
                   c.nodeNumber = 0;
                   std::strcpy(c.portName, "TCP");
                 })),
  };
}

// The last line read is 21, the screen length, so the older file of 31 lines gives the same caller
// as the full 52.
std::vector<FormatCase> DoorSysCases() {
  const Layout l = DoorSys();
  return {
      Row("FullFile", l, {}),
      CrLf(l),
      Short("OlderFileOf31Lines", l, 31, {}),
      Row("Com0IsTheConsole", l, {{1, "COM0:"}}, Local("COM0")),
      Row("Com2", l, {{1, "COM2:"}},
          [](CallerInfo& c) {
            // Word and number both follow the digit of the port line; the line kind remains the
            // serial device.
            std::strcpy(c.portName, "COM2");
            c.portNumber = 2;
          }),
      Row("EmptyPortLineKeepsCom1", l, {{1, ""}}),
      Row("SpeedOutsideTheTableIsKept", l, {{2, "38400"}}, Baud(38400)),
      Row("Speed0IsUnknown", l, {{2, "0"}}, Baud(2400)),
      Row("NoSpeedIsUnknown", l, {{2, ""}}, Baud(2400)),
      Row("NonGraphicsIsPlain", l, {{20, "NG"}}, Ansi(false)),
      Row("SevenBitIsPlain", l, {{20, "7E"}}, Ansi(false)),
      Row("GraphicsInLowerCase", l, {{20, " gr "}}, Ansi(true)),
      Row("NoGraphicsWordKeepsAnsi", l, {{20, ""}}, Ansi(true)),
      Row("TallScreen", l, {{21, "50"}}, [](CallerInfo& c) { c.screenLines = 50; }),
      Row("NoScreenLinesKeepsTheStartUpValue", l, {{21, ""}},
          [](CallerInfo& c) { c.screenLines = 23; }),
      Row("ControlCharactersLeftOutOfTheName", l, {{10, "\x1b[2JJOHN\x01 CALLER"}},
          Name("[2JJOHN CALLER")),
      Row("NoNode", l, {{4, ""}}, [](CallerInfo& c) { c.nodeNumber = 0; }),
      Short("FileEndingAfterTheName", l, 10,
            [](CallerInfo& c) {
              c.minutesLeft = 0;
              c.screenLines = 23;
            }),
      Short("FileEndingBeforeTheScreenLines", l, 20, [](CallerInfo& c) { c.screenLines = 23; }),
  };
}

std::vector<FormatCase> DorinfoCases() {
  const Layout l = Dorinfo();
  // Only the file's name differs from the layout, so a changed node can come from nowhere else.
  // Row copies the layout's name, which is why it is replaced afterwards.
  auto renamed = [&](const char* name, const char* fileName, std::int16_t node) {
    FormatCase row = Row(name, l, {}, [=](CallerInfo& c) { c.nodeNumber = node; });
    row.fileName = fileName;
    return row;
  };
  // A space joins the two names only when both are present: a lone first or last name has none at
  // either end. The cut applies to the joined name, so 20 letters, the space and 10 of the second
  // 20 make 31.
  return {
      Row("FirstAndLastName", l, {}),
      CrLf(l),
      Row("NoLastName", l, {{8, ""}}, Name("JOHN")),
      Row("BlankLastName", l, {{8, "   "}}, Name("JOHN")),
      Row("NoFirstName", l, {{7, ""}}, Name("CALLER")),
      Row("LongNameIsCut", l, {{7, std::string(20, 'A')}, {8, std::string(20, 'B')}},
          Name(std::string(20, 'A') + " " + std::string(10, 'B'))),
      Row("ControlCharactersLeftOutOfTheName", l, {{7, "\x1bJOHN"}, {8, "CAL\x7fLER\x01"}},
          Name("JOHN CALLER")),
      Row("LocalCaller", l, {{4, "COM0"}, {5, "0 BAUD,N,8,1"}}, Both(Local("COM0"), Baud(2400))),
      Row("SpeedOutsideTheTableIsKept", l, {{5, "38400 BAUD,N,8,1"}}, Baud(38400)),
      Row("SpeedWithoutItsSettings", l, {{5, "115200"}}, Baud(115200)),
      Row("Graphics0IsPlain", l, {{10, "0"}}, Ansi(false)),
      Row("Graphics2IsAnsi", l, {{10, "2"}}, Ansi(true)),
      Row("NoGraphicsNumberKeepsAnsi", l, {{10, ""}}, Ansi(true)),
      Row("NoMinutes", l, {{12, ""}}, [](CallerInfo& c) { c.minutesLeft = 0; }),
      Short("FileEndingAfterTheLastName", l, 8, [](CallerInfo& c) { c.minutesLeft = 0; }),
      renamed("NameWithoutANodeDigit", "dorinfo.def", 0),
      renamed("NameWithNode4", "DORINFO4.DEF", 4),
  };
}

// One fixture serves three instantiations. Their prefixes keep the tests apart, so tables may
// share row names such as CrLfLineEnds, but within one table names must be unique.
class DropFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFormatTable, GivesTheCaller) {
  FakePlatform fake;
  const FormatCase& row = GetParam();
  fake.WriteFile(row.fileName, row.file);
  std::snprintf(doorConfig.dropFilePath, sizeof doorConfig.dropFilePath, "%s",
                row.fileName.c_str());
  EXPECT_TRUE(BBSread());
  ExpectCaller(row.want);
  // The log file is created only when something is logged, so its absence shows that the read
  // raised no complaint.
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

// GoogleTest accepts only letters, digits and underscores in these names, so a row's name can hold
// no spaces or dots.
auto CaseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Door32Sys, DropFormatTable, ::testing::ValuesIn(Door32Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(DoorSys, DropFormatTable, ::testing::ValuesIn(DoorSysCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(DorinfoDef, DropFormatTable, ::testing::ValuesIn(DorinfoCases()),
                         CaseName);

// A speed forced by the configuration (which CFGread has set already) wins over the speed of
// every format, whose line is then not read.
TEST(BBSread, ForcedSpeedWinsInEveryFormat) {
  for (const Layout& layout : {Door32(), DoorSys(), Dorinfo()}) {
    SCOPED_TRACE(layout.fileName);
    FakePlatform fake;
    fake.WriteFile(layout.fileName, JoinLines(layout.lines));
    std::strcpy(doorConfig.dropFilePath, layout.fileName);
    // Both values are needed: the forced speed makes the reader pass over the speed line, and the
    // caller's speed is what CFGread would have left behind. The layouts say 38400 or 19200, so a
    // line read by mistake shows.
    doorConfig.forcedBaud = 1200;
    callerInfo.baudRate = 1200;
    ASSERT_TRUE(BBSread());
    EXPECT_EQ(callerInfo.baudRate, 1200);
  }
}

// A file that names no caller is refused in every format, as a CALLINFO.BBS without a name is.
TEST(BBSread, FileWithoutANameIsRefusedInEveryFormat) {
  struct Refused {
    const Layout layout;
    Edits edits;
    std::size_t keep;
  };
  const Refused rows[] = {
      {Door32(), {{6, ""}, {7, ""}}, SIZE_MAX},
      {Door32(), {{6, "\x1b\x1b"}, {7, "  \t"}}, SIZE_MAX},
      {Door32(), {}, 5},
      {Door32(), {}, 0},
      {DoorSys(), {{10, ""}}, SIZE_MAX},
      {DoorSys(), {}, 9},
      {Dorinfo(), {{7, ""}, {8, ""}}, SIZE_MAX},
      {Dorinfo(), {{7, " "}, {8, "\x07"}}, SIZE_MAX},
      {Dorinfo(), {}, 6},
  };
  for (const Refused& row : rows) {
    FormatCase file = Row("refused", row.layout, row.edits, {}, row.keep);
    SCOPED_TRACE(file.fileName + " " + file.file.substr(0, 40));
    FakePlatform fake;
    fake.WriteFile(file.fileName, file.file);
    std::strcpy(doorConfig.dropFilePath, file.fileName.c_str());
    EXPECT_FALSE(BBSread());
    // The start-up name must survive a refusal, because the log entry checked below is written
    // under it.
    EXPECT_STREQ(callerInfo.callerName, "UNKNOWN");
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nUNKNOWN ["), std::string::npos) << log;
    EXPECT_NE(log.find("[BBSread] Cannot open file [" + file.fileName + "].  Abort.\r\n"),
              std::string::npos)
        << log;
  }
}

// The format is told by the file's name alone, without regard to case; the folder plays no part.
TEST(ChooseDropFormat, TellsTheFormatByTheFileName) {
  // Inside this test the struct hides the helper function of the same name.
  struct Name {
    const char* path;
    DropFormat format;
    std::int16_t node;
  };
  // The whole last part of the path must match, so MYDOOR.SYS and DOOR32.SYS.OLD fall to
  // CALLINFO.BBS, the format for every name not recognised. Between DORINFO and .DEF only digits
  // or nothing may stand; they give the node, and 99999 is held at 32767. A path ending in a slash
  // has an empty file name.
  const Name names[] = {
      {"DOOR32.SYS", DropFormat::kDoor32Sys, 0},
      {"/bbs/node3/door32.sys", DropFormat::kDoor32Sys, 0},
      {"Door32.Sys", DropFormat::kDoor32Sys, 0},
      {"DOOR.SYS", DropFormat::kDoorSys, 0},
      {"node1/door.sys", DropFormat::kDoorSys, 0},
      {"DORINFO1.DEF", DropFormat::kDorinfoDef, 1},
      {"dorinfo.def", DropFormat::kDorinfoDef, 0},
      {"DorInfo12.def", DropFormat::kDorinfoDef, 12},
      {"DORINFO99999.DEF", DropFormat::kDorinfoDef, 32767},
      {"CALLINFO.BBS", DropFormat::kCallinfoBbs, 0},
      {"DORINFOA.DEF", DropFormat::kCallinfoBbs, 0},
      {"DOOR32.SYS.OLD", DropFormat::kCallinfoBbs, 0},
      {"MYDOOR.SYS", DropFormat::kCallinfoBbs, 0},
      {"DOOR32", DropFormat::kCallinfoBbs, 0},
      {"/bbs/DOOR.SYS/CALLINFO.BBS", DropFormat::kCallinfoBbs, 0},
      {"node1/", DropFormat::kCallinfoBbs, 0},
      {"", DropFormat::kCallinfoBbs, 0},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.path);
    DropFileChoice choice = ChooseDropFormat(name.path);
    EXPECT_EQ(choice.format, name.format);
    EXPECT_EQ(choice.nameNode, name.node);
  }
}

// The file is looked up as given, then under its name in lower case, then in upper case, in the
// same folder; a name in any other mix of cases, or a folder in another case, is not found, and
// the log names the path as given.
TEST(BBSread, LooksTheNameUpInLowerAndUpperCase) {
  struct Lookup {
    const char* written;
    const char* given;
    bool found;
  };
  // The rows expecting false need a file system that tells upper from lower case. Door32.Sys on
  // disk is not found as door32.sys because only the given, lower and upper spellings are tried,
  // never a listing of the folder.
  const Lookup rows[] = {
      {"door32.sys", "DOOR32.SYS", true},
      {"DOOR32.SYS", "door32.sys", true},
      {"door32.sys", "Door32.Sys", true},
      {"DOOR32.SYS", "Door32.Sys", true},
      {"Door32.Sys", "door32.sys", false},
      {"node1/door32.sys", "node1/DOOR32.SYS", true},
      {"node1/door32.sys", "NODE1/door32.sys", false},
      {"callinfo.bbs", "CALLINFO.BBS", true},
  };
  for (const Lookup& row : rows) {
    SCOPED_TRACE(std::string(row.written) + " as " + row.given);
    FakePlatform fake;
    std::filesystem::create_directory("node1");
    // Each file names its caller on its first line in both formats.
    fake.WriteFile(row.written, "Smith\n7\n38400\n\n\nSmith\n");
    std::strcpy(doorConfig.dropFilePath, row.given);
    EXPECT_EQ(BBSread(), row.found);
    if (row.found) {
      EXPECT_STREQ(callerInfo.callerName, "Smith");
    } else {
      EXPECT_NE(fake.ReadFile("KULVA.ERR")
                    .find("[BBSread] Cannot open file [" + std::string(row.given) + "].  Abort."),
                std::string::npos);
    }
  }
}

// The spelling given wins over the others, and lower case over upper; a file found under another
// spelling that names no one is logged under the path that was read.
TEST(BBSread, TheSpellingGivenComesFirst) {
  FakePlatform fake;
  fake.WriteFile("door32.sys", JoinLines(Door32().lines, "\n"));
  Lines other = Door32().lines;
  other[6] = "Upper Case";
  fake.WriteFile("DOOR32.SYS", JoinLines(other, "\n"));
  std::strcpy(doorConfig.dropFilePath, "DOOR32.SYS");
  ASSERT_TRUE(BBSread());
  EXPECT_STREQ(callerInfo.callerName, "Upper Case");
  // No file has this mixed spelling, so the lookup moves on to lower case and stops there, though
  // the upper-case file exists too.
  std::strcpy(doorConfig.dropFilePath, "Door32.SYS");
  ASSERT_TRUE(BBSread());
  EXPECT_STREQ(callerInfo.callerName, "Spore Lord");

  // Three lines end before either name. The configured path is still Door32.SYS, so the lower-case
  // file is found and refused; the search does not go on to DOOR32.SYS, which does name a caller.
  fake.WriteFile("door32.sys", "2\n7\n38400\n");
  ASSERT_FALSE(BBSread());
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[BBSread] Cannot open file [door32.sys].  Abort."),
            std::string::npos);
}

}  // namespace
}  // namespace kx::testing
