// The drop files of today's hosts: DOOR32.SYS, DOOR.SYS and DORINFO1.DEF as they write them
// (lower-case names, LF line ends, short files, speeds outside the door's table, empty names),
// the table from a file's name to its format, and the lookup of the name in lower and upper
// case.
#include "session/drop/drop_formats.h"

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
  const char* fileName;
  Lines lines;
  CallerInfo result;
};

// The caller of a whole file: a remote one on 24 rows, with the name, speed, minutes and port
// the file gives.
CallerInfo RemoteCaller(const char* name, std::int32_t baud, std::int16_t minutes,
                        const char* portName, int portNumber, LineKind kind) {
  CallerInfo c = StartUpCaller();
  std::strcpy(c.callerName, name);
  c.baudRate = baud;
  c.minutesLeft = minutes;
  c.screenLines = 24;
  c.screenMeasure = ScreenMeasure::kTerminalRows;
  c.remote = true;
  std::strcpy(c.portName, portName);
  c.portNumber = portNumber;
  c.lineKind = kind;
  return c;
}

Layout Door32() {
  CallerInfo c =
      RemoteCaller("Spore Lord", 38400, 45, "NOD3", kHandedLinePort, LineKind::kTelnetSocket);
  c.lineHandle = 7;
  c.nodeNumber = 3;
  return {"door32.sys",
          {"2", "7", "38400", "Ferment 2.1 0 COM2", "99", "John Caller", "Spore Lord", "255", "45",
           "1", "3"},
          c};
}

Layout DoorSys() {
  CallerInfo c = RemoteCaller("Spore Lord", 19200, 45, "COM1", 1, LineKind::kSerialDevice);
  c.nodeNumber = 2;
  Lines lines(52, "3 NG COM2:");
  lines[0] = "COM1:";
  lines[1] = "19200";
  lines[3] = "2";
  lines[9] = "JOHN CALLER";
  lines[18] = "45";
  lines[19] = "GR";
  lines[20] = "24";
  lines[34] = "MIRA KOSKINEN";  // the sysop
  lines[35] = "Spore Lord";
  return {"door.sys", lines, c};
}

Layout Callinfo() {
  CallerInfo c = RemoteCaller("JOHN CALLER", 9600, 40, "COM2", 2, LineKind::kSerialDevice);
  return {"callinfo.bbs", CallinfoLines(), c};
}

Layout Dorinfo() {
  CallerInfo c = RemoteCaller("JOHN CALLER", 19200, 45, "COM1", 1, LineKind::kSerialDevice);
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

void PrintTo(const FormatCase& row, std::ostream* out) {
  *out << row.name;
}

// The layout's file with `edits`, cut to its first `keep` lines, with LF line ends; the caller
// it gives is the layout's with `change`.
FormatCase Row(const char* name, const Layout& layout, const Edits& edits,
               const Change& change = {}, std::size_t keep = SIZE_MAX) {
  Lines lines = layout.lines;
  for (const auto& [number, text] : edits) lines[number - 1] = text;
  if (keep < lines.size()) lines.resize(keep);
  CallerInfo want = layout.result;
  if (change) change(want);
  return {name, layout.fileName, JoinLines(lines, "\n"), want};
}

FormatCase Short(const char* name, const Layout& layout, std::size_t keep, const Change& change) {
  return Row(name, layout, {}, change, keep);
}

FormatCase CrLf(const Layout& layout) {
  return {"CrLfLineEnds", layout.fileName, JoinLines(layout.lines), layout.result};
}

Change Name(const std::string& name) {
  return [=](CallerInfo& c) { std::strcpy(c.callerName, name.c_str()); };
}
Change Baud(std::int32_t baud) {
  return [=](CallerInfo& c) { c.baudRate = baud; };
}
Change Ansi(bool ansi) {
  return [=](CallerInfo& c) { c.ansi = ansi; };
}
// A caller at the console on port word `portName`.
Change Local(const char* portName) {
  return [=](CallerInfo& c) {
    c.remote = false;
    c.lineKind = LineKind::kConsole;
    c.lineHandle = kNoLineHandle;
    std::strcpy(c.portName, portName);
    c.portNumber = 0;
  };
}
Change NoHandle() {
  return [](CallerInfo& c) { c.lineHandle = kNoLineHandle; };
}
Change Node(std::int16_t node, const char* portName) {
  return [=](CallerInfo& c) {
    c.nodeNumber = node;
    std::strcpy(c.portName, portName);
  };
}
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
      Row("CommTypeFollowedByText", l, {{1, "2 telnet"}}),
      // A socket without a handle stays a socket: the run finds it is none it can take.
      Row("SocketWithoutAHandleIsKept", l, {{2, ""}}, NoHandle()),
      Row("NegativeHandleIsKept", l, {{2, "-1"}}, NoHandle()),
      Row("OtherNegativeHandleIsNone", l, {{2, "-5"}}, NoHandle()),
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
                   c.minutesLeft = 0;
                   c.nodeNumber = 0;
                   std::strcpy(c.portName, "TCP");
                 })),
  };
}

std::vector<FormatCase> DoorSysCases() {
  const Layout l = DoorSys();
  return {
      Row("AliasIsTheName", l, {}),
      CrLf(l),
      Short("OlderFileOf31LinesGivesTheRealName", l, 31, Name("JOHN CALLER")),
      Short("FileEndingBeforeTheAliasGivesTheRealName", l, 35, Name("JOHN CALLER")),
      Row("EmptyAliasGivesTheRealName", l, {{36, ""}}, Name("JOHN CALLER")),
      Row("BlankAliasGivesTheRealName", l, {{36, "  "}}, Name("JOHN CALLER")),
      Row("ControlCharactersLeftOutOfTheAlias", l,
          {{36,
            "\x9b"
            "2JSpore\a Lord"}},
          Name("2JSpore Lord")),
      Row("Com0IsTheConsole", l, {{1, "COM0:"}}, Local("COM0")),
      Row("Com2", l, {{1, "COM2:"}},
          [](CallerInfo& c) {
            std::strcpy(c.portName, "COM2");
            c.portNumber = 2;
          }),
      Row("EmptyPortLineKeepsCom1", l, {{1, ""}}),
      Row("SpeedOutsideTheTableIsKept", l, {{2, "38400"}}, Baud(38400)),
      Row("Speed57600IsKept", l, {{2, "57600"}}, Baud(57600)),
      Row("Speed115200IsKept", l, {{2, "115200"}}, Baud(115200)),
      Row("Speed0IsUnknown", l, {{2, "0"}}, Baud(2400)),
      Row("NoSpeedIsUnknown", l, {{2, ""}}, Baud(2400)),
      Row("NonGraphicsIsPlain", l, {{20, "NG"}}, Ansi(false)),
      Row("SevenBitIsPlain", l, {{20, "7E"}}, Ansi(false)),
      Row("GraphicsInLowerCase", l, {{20, " gr "}}, Ansi(true)),
      Row("NoGraphicsWordKeepsAnsi", l, {{20, ""}}, Ansi(true)),
      Row("TallScreen", l, {{21, "50"}}, [](CallerInfo& c) { c.screenLines = 50; }),
      Row("NoScreenLinesIs24Rows", l, {{21, ""}}),
      Row("ControlCharactersLeftOutOfTheName", l, {{10, "\x1b[2JJOHN\x01 CALLER"}, {36, ""}},
          Name("[2JJOHN CALLER")),
      Row("NoNode", l, {{4, ""}}, [](CallerInfo& c) { c.nodeNumber = 0; }),
      Short("FileEndingAfterTheName", l, 10,
            Both(Name("JOHN CALLER"), [](CallerInfo& c) { c.minutesLeft = 0; })),
      Short("FileEndingBeforeTheScreenLinesIs24Rows", l, 20, Name("JOHN CALLER")),
  };
}

std::vector<FormatCase> DorinfoCases() {
  const Layout l = Dorinfo();
  auto renamed = [&](const char* name, const char* fileName, std::int16_t node) {
    FormatCase row = Row(name, l, {}, [=](CallerInfo& c) { c.nodeNumber = node; });
    row.fileName = fileName;
    return row;
  };
  return {
      Row("FirstAndLastName", l, {}),
      CrLf(l),
      Row("NoLastName", l, {{8, ""}}, Name("JOHN")),
      Row("BlankLastName", l, {{8, "   "}}, Name("JOHN")),
      Row("NoFirstName", l, {{7, ""}}, Name("CALLER")),
      // A host that keeps one user name writes its first word on both lines.
      Row("LastNameRepeatingTheFirstIsNotRepeated", l, {{7, "Bob"}, {8, "Bob"}}, Name("Bob")),
      Row("RepeatedNameInAnotherCase", l, {{7, "Bob"}, {8, " BOB"}}, Name("Bob")),
      Row("LastNameBeginningWithTheFirstIsKept", l, {{7, "Bob"}, {8, "Bobson"}},
          Name("Bob Bobson")),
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
      renamed("NameWithNode10AsALetter", "DORINFOA.DEF", 10),
      renamed("NameWithNode15AsALetter", "DORINFOF.DEF", 15),
      renamed("NameWithALowerCaseLetter", "dorinfob.def", 11),
  };
}

class DropFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFormatTable, GivesTheCaller) {
  FakePlatform fake;
  const FormatCase& row = GetParam();
  fake.WriteFile(row.fileName, row.file);
  std::snprintf(doorConfig.dropFilePath, sizeof doorConfig.dropFilePath, "%s",
                row.fileName.c_str());
  EXPECT_TRUE(BBSread());
  ExpectCaller(row.want);
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
}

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
      {DoorSys(), {{10, ""}, {36, ""}}, SIZE_MAX},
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
    EXPECT_STREQ(callerInfo.callerName, "UNKNOWN");
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nUNKNOWN ["), std::string::npos) << log;
    EXPECT_NE(log.find("[BBSread] Cannot open file [" + file.fileName + "].  Abort.\r\n"),
              std::string::npos)
        << log;
  }
}

// A line of 300 characters at any place of any format is cut, and the rest of it passed over:
// every line after it gives what it gave. Its tail holds what no field takes: a tab ends a word
// or a number, and a name leaves control characters out.
TEST(BBSread, LongLineAtEveryPlaceKeepsTheLinesAfterIt) {
  struct Format {
    Layout layout;
    int linesRead;
  };
  for (const Format& format : {Format{Callinfo(), 29}, Format{Door32(), 11}, Format{DoorSys(), 36},
                               Format{Dorinfo(), 12}}) {
    for (int number = 1; number <= format.linesRead; ++number) {
      SCOPED_TRACE(std::string(format.layout.fileName) + " line " + std::to_string(number));
      std::string line = format.layout.lines[number - 1] + "\t";
      line += std::string(300 - line.size(), '\x01');
      FormatCase row = Row("long", format.layout, {{number, line}});
      FakePlatform fake;
      fake.WriteFile(row.fileName, row.file);
      std::strcpy(doorConfig.dropFilePath, row.fileName.c_str());
      ASSERT_TRUE(BBSread());
      ExpectCaller(row.want);
    }
  }
}

// A drop file saved with a UTF-8 byte-order mark reads as one without it, in every format and
// under a name that tells no format.
TEST(BBSread, ByteOrderMarkAtTheStartIsPassedOver) {
  for (const Layout& layout : {Callinfo(), Door32(), DoorSys(), Dorinfo()}) {
    for (const char* name : {layout.fileName, "node1.drop"}) {
      if (layout.fileName == Dorinfo().fileName && name != layout.fileName) continue;
      SCOPED_TRACE(std::string(layout.fileName) + " as " + name);
      FakePlatform fake;
      fake.WriteFile(name, "\xEF\xBB\xBF" + JoinLines(layout.lines));
      std::strcpy(doorConfig.dropFilePath, name);
      ASSERT_TRUE(BBSread());
      ExpectCaller(layout.result);
    }
  }
}

// A comm type the door does not know names no line to serve the caller on: the file is refused,
// and standard error and the log name the value and its line.
TEST(BBSread, UnknownCommTypeIsRefused) {
  struct Refused {
    const char* line1;
    const char* named;  // the value as standard error and the log name it
  };
  const Refused rows[] = {
      {"5", "5"}, {"3", "3"}, {"-1", "-1"}, {"", ""}, {"telnet", "telnet"}, {"\x1b[2J", "?[2J"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.line1);
    FakePlatform fake;
    fake.WriteFile("door32.sys", Row("refused", Door32(), {{1, row.line1}}).file);
    std::strcpy(doorConfig.dropFilePath, "door32.sys");
    EXPECT_FALSE(BBSread());
    EXPECT_STREQ(callerInfo.callerName, "UNKNOWN");
    std::string named = *row.named ? "the comm type " + std::string(row.named) : "no comm type";
    EXPECT_EQ(fake.standardError.text,
              "kultivax: the drop file door32.sys gives " + named +
                  " on line 1; the door knows 0 (local), 1 (serial) or 2 (telnet)\n");
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nUNKNOWN ["), std::string::npos) << log;
    EXPECT_NE(log.find("[BBSread] Unknown comm type [" + std::string(row.named) +
                       "] on line 1 of [door32.sys].  Abort.\r\n"),
              std::string::npos)
        << log;
  }
}

// The format is told by the file's name alone, without regard to case; the folder plays no part.
// A DORINFO node is a run of digits or one letter, A for node 10.
TEST(ChooseDropFormat, TellsTheFormatByTheFileName) {
  struct Name {
    const char* path;
    bool known;
    DropFormat format;
    std::int16_t node;
  };
  const Name names[] = {
      {"DOOR32.SYS", true, DropFormat::kDoor32Sys, 0},
      {"/bbs/node3/door32.sys", true, DropFormat::kDoor32Sys, 0},
      {"Door32.Sys", true, DropFormat::kDoor32Sys, 0},
      {"DOOR.SYS", true, DropFormat::kDoorSys, 0},
      {"node1/door.sys", true, DropFormat::kDoorSys, 0},
      {"DORINFO1.DEF", true, DropFormat::kDorinfoDef, 1},
      {"dorinfo.def", true, DropFormat::kDorinfoDef, 0},
      {"DorInfo12.def", true, DropFormat::kDorinfoDef, 12},
      {"DORINFO99999.DEF", true, DropFormat::kDorinfoDef, 32767},
      {"DORINFOA.DEF", true, DropFormat::kDorinfoDef, 10},
      {"dorinfoa.def", true, DropFormat::kDorinfoDef, 10},
      {"DORINFOF.DEF", true, DropFormat::kDorinfoDef, 15},
      {"dorinfoz.def", true, DropFormat::kDorinfoDef, 35},
      {"CALLINFO.BBS", true, DropFormat::kCallinfoBbs, 0},
      {"/bbs/DOOR.SYS/callinfo.bbs", true, DropFormat::kCallinfoBbs, 0},
      {"DORINFOAB.DEF", false, {}, 0},
      {"DORINFO1A.DEF", false, {}, 0},
      {"DORINFO-.DEF", false, {}, 0},
      {"DOOR32.SYS.OLD", false, {}, 0},
      {"MYDOOR.SYS", false, {}, 0},
      {"DOOR32", false, {}, 0},
      {"NODE1.BBS", false, {}, 0},
      {"node1/", false, {}, 0},
      {"", false, {}, 0},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.path);
    DropFileChoice choice{};
    ASSERT_EQ(ChooseDropFormat(name.path, choice), name.known);
    if (!name.known) continue;
    EXPECT_EQ(choice.format, name.format);
    EXPECT_EQ(choice.nameNode, name.node);
  }
}

// A file whose name tells no format is told by its first two lines, or refused.
TEST(RecognizeDropFormat, TellsTheFormatByTheFirstLines) {
  struct Lines {
    const char* line1;
    const char* line2;
    bool known;
    DropFormat format;
  };
  const Lines rows[] = {
      {"2\n", "7\n", true, DropFormat::kDoor32Sys},
      {"0\n", "0\n", true, DropFormat::kDoor32Sys},
      {" 1 \n", "-1\n", true, DropFormat::kDoor32Sys},
      {"COM1:\n", "38400\n", true, DropFormat::kDoorSys},
      {"com0:\n", "0\n", true, DropFormat::kDoorSys},
      {"COM12\n", "19200\n", true, DropFormat::kDoorSys},
      {"JOHN CALLER\n", "3\n", true, DropFormat::kCallinfoBbs},
      {"Smith\n", " 7 any\n", true, DropFormat::kCallinfoBbs},
      // A caller named 3 is no comm type, nor one whose next line holds no handle alone.
      {"3\n", "4\n", true, DropFormat::kCallinfoBbs},
      {"2\n", "7 8\n", true, DropFormat::kCallinfoBbs},
      {"2 x\n", "7\n", true, DropFormat::kCallinfoBbs},
      // A DORINFO1.DEF: the BBS's name, then the sysop's first name.
      {"ORVANDE VALLEY BBS\n", "MIRA\n", false, {}},
      {"COM1: x\n", "MIRA\n", false, {}},
      {"COM:\n", "MIRA\n", false, {}},
      {"JOHN CALLER\n", "\n", false, {}},
      {"JOHN CALLER\n", "", false, {}},
      {"   \n", "3\n", false, {}},
      {"", "", false, {}},
  };
  for (const Lines& row : rows) {
    SCOPED_TRACE(std::string(row.line1) + "|" + row.line2);
    DropFileChoice choice{};
    ASSERT_EQ(RecognizeDropFormat(row.line1, row.line2, choice), row.known);
    if (row.known) {
      EXPECT_EQ(choice.format, row.format);
    }
  }
}

// A drop file under a name that tells no format is read in the format its first lines show;
// one they show none of is refused, in the log and on standard error.
TEST(BBSread, ReadsAFileUnderAnotherNameByItsFirstLines) {
  struct Renamed {
    Layout layout;
    const char* fileName;
    bool read;
  };
  const Renamed rows[] = {
      {Door32(), "node3.drop", true},
      {DoorSys(), "NODE2.TXT", true},
      {Dorinfo(), "dorinfo1.txt", false},
  };
  for (const Renamed& row : rows) {
    SCOPED_TRACE(row.fileName);
    FakePlatform fake;
    fake.WriteFile(row.fileName, JoinLines(row.layout.lines));
    std::strcpy(doorConfig.dropFilePath, row.fileName);
    ASSERT_EQ(BBSread(), row.read);
    if (row.read) {
      ExpectCaller(row.layout.result);
      EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
      EXPECT_EQ(fake.standardError.text, "");
      continue;
    }
    ExpectCaller(StartUpCaller());
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nUNKNOWN ["), std::string::npos) << log;
    EXPECT_NE(log.find("[BBSread] Unknown drop file format [" + std::string(row.fileName) +
                       "].  Abort.\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(fake.standardError.text,
              "kultivax: the drop file " + std::string(row.fileName) +
                  " is in no format the door reads: name it CALLINFO.BBS, DOOR32.SYS, "
                  "DOOR.SYS or DORINFOn.DEF\n");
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
    bool callinfo = std::string(row.written) == "callinfo.bbs";
    fake.WriteFile(row.written, callinfo ? "Smith\n" : "0\n7\n38400\n\n\nSmith\n");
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
  std::strcpy(doorConfig.dropFilePath, "Door32.SYS");
  ASSERT_TRUE(BBSread());
  EXPECT_STREQ(callerInfo.callerName, "Spore Lord");

  fake.WriteFile("door32.sys", "2\n7\n38400\n");
  ASSERT_FALSE(BBSread());
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[BBSread] Cannot open file [door32.sys].  Abort."),
            std::string::npos);
}

}  // namespace
}  // namespace kx::testing
