// Text files shown page by page: the page length, the "More?" question between pages, the pause
// after the last one, page numbers, line ends, lines longer than the buffer and missing files.
#include "ui/file_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/drop/dropfile.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

std::string FileOfLines(int count, const char* lineEnd = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %02d", i);
    text += line;
    text += lineEnd;
  }
  return text;
}

// The screens the caller saw, split where each was cleared; the text before the first clearing
// is dropped.
std::vector<std::string> Pages(const std::string& output) {
  std::vector<std::string> pages;
  std::size_t at = output.find('\f');
  while (at != std::string::npos) {
    std::size_t next = output.find('\f', at + 1);
    pages.push_back(output.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return pages;
}

// The numbers of the file's lines shown on a page.
std::vector<int> LinesOn(const std::string& page) {
  std::vector<int> lines;
  for (std::size_t at = page.find("line "); at != std::string::npos;
       at = page.find("line ", at + 1))
    lines.push_back(std::stoi(page.substr(at + 5, 2)));
  return lines;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> numbers;
  for (int i = from; i <= to; ++i) numbers.push_back(i);
  return numbers;
}

std::size_t Count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(DISPLAYFILE, ShowsPagesOfTheScreenLengthLessThree) {
  struct Case {
    const char* name;
    int lines;
    int screenLines;
    const char* keys;
    std::vector<std::vector<int>> pages;
    bool pauseAtEnd;
  } cases[] = {
      {"empty file", 0, 23, " ", {{}}, true},
      {"one line short of a page", 19, 23, " ", {Range(1, 19)}, true},
      {"exactly one page", 20, 23, "C ", {Range(1, 20), {}}, true},
      {"one line over", 21, 23, "\r ", {Range(1, 20), {21}}, true},
      {"41 lines", 41, 23, "cC ", {Range(1, 20), Range(21, 40), {41}}, true},
      {"S at More?", 41, 23, "S", {Range(1, 20)}, false},
      {"s at the second More?", 41, 23, "Cs", {Range(1, 20), Range(21, 40)}, false},
      {"ESC at More?", 41, 23, "\x1b", {Range(1, 20)}, false},
      {"a short screen", 9, 10, "C ", {Range(1, 7), {8, 9}}, true},
      {"a screen of three lines", 2, 3, "CC ", {{1}, {2}, {}}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakePlatform fake;
    callerInfo.ansi = false;
    callerInfo.screenLines = static_cast<std::int16_t>(k.screenLines);
    fake.WriteFile("KULVA.HLP", FileOfLines(k.lines));
    fake.console.Type(k.keys);
    DISPLAYFILE("KULVA.HLP", 1, 0, 1);

    std::vector<std::string> pages = Pages(fake.console.output);
    ASSERT_EQ(pages.size(), k.pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(LinesOn(pages[p]), k.pages[p]) << "page " << p + 1;
      std::string heading = "Page " + std::to_string(p + 1) + "\n\r\n\r";
      EXPECT_NE(pages[p].find(heading), std::string::npos) << "page " << p + 1;
      bool last = p + 1 == pages.size();
      EXPECT_EQ(Count(pages[p], "MORE?"), last && k.pauseAtEnd ? 0u : 1u) << "page " << p + 1;
    }
    EXPECT_EQ(Count(fake.console.output, "*ANY*"), k.pauseAtEnd ? 1u : 0u);
    EXPECT_TRUE(fake.console.keys.empty());
  }
}

// The row of the caller's terminal on which the first question of the display stands, counted
// from the top row of the first cleared screen.
int RowOfTheFirstQuestion(const std::string& output, bool ansi) {
  std::size_t top = ansi ? output.find("\x1b[H") + 3 : output.find('\f') + 1;
  std::size_t question = output.find(ansi ? "More?" : "MORE?", top);
  if (question == std::string::npos) question = output.find("Press ", top);
  int row = 1;
  for (std::size_t at = top; at < question; ++at) row += output[at] == '\n';
  return row;
}

// A drop file that gives the rows of the caller's terminal (or none, and then 24 are taken) gets
// pages that fill them: from the clearing to the "More?" question the page takes every row and
// not one more, numbered or not, ANSI or plain, whose form feed and line end take a row.
TEST(DISPLAYFILE, PagesFitTheRowsOfTheCallersTerminal) {
  struct Case {
    int rows;
    bool ansi;
    bool numbered;
    int lines;
  } cases[] = {
      {24, true, true, 20}, {24, true, false, 22}, {24, false, true, 19}, {24, false, false, 21},
      {25, true, true, 21}, {50, false, true, 45}, {5, true, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.rows) + (k.ansi ? " ansi" : " plain") +
                 (k.numbered ? " numbered" : ""));
    FakePlatform fake;
    callerInfo.ansi = k.ansi;
    callerInfo.screenLines = static_cast<std::int16_t>(k.rows);
    callerInfo.screenMeasure = ScreenMeasure::kTerminalRows;
    fake.WriteFile("KULVA.HLP", FileOfLines(60));
    fake.console.Type("S");
    DISPLAYFILE("KULVA.HLP", 1, 0, k.numbered ? 1 : 0);
    const std::string& out = fake.console.output;
    EXPECT_EQ(LinesOn(out), Range(1, k.lines));
    if (k.lines > 1) {
      EXPECT_EQ(RowOfTheFirstQuestion(out, k.ansi), k.rows) << out;
    }
  }
}

TEST(DISPLAYFILE, EveryLineEndsInLineFeedAndReturnWhateverTheFileHad) {
  for (const char* lineEnd : {"\r\n", "\n"}) {
    FakePlatform fake;
    callerInfo.ansi = true;
    fake.WriteFile("ORVANDE.BYE", std::string("\x1b[1;31mFarewell\x1b[0m") + lineEnd + "" +
                                      lineEnd + "Come back soon" + lineEnd);
    fake.console.Type(" ");
    DISPLAYFILE("ORVANDE.BYE", 1, 1, 0);
    const std::string& out = fake.console.output;
    EXPECT_NE(out.find("\x1b[1;31mFarewell\x1b[0m\n\r\n\rCome back soon\n\r"), std::string::npos);
    EXPECT_EQ(out.find("Page"), std::string::npos);
  }
}

TEST(DISPLAYFILE, ALongLineArrivesWholeAndALastLineWithoutEndIsShown) {
  FakePlatform fake;
  callerInfo.ansi = false;
  std::string longLine(400, 'x');
  fake.WriteFile("KULVA.HLP", longLine + "\r\nshort\r\ntail");
  fake.console.Type(" ");
  DISPLAYFILE("KULVA.HLP", 1, 0, 1);
  const std::string& out = fake.console.output;
  EXPECT_NE(out.find("\n\r\n\r" + longLine + "\n\rshort\n\rtail\n\rPress"), std::string::npos);
}

TEST(DISPLAYFILE, AddsTheExtensionOnlyToAnIncompleteName) {
  struct Case {
    const char* name;
    int complete;
    int ansiExt;
    const char* shown;
  } cases[] = {
      {"NEWS", 0, 1, "ansi news"},
      {"NEWS", 0, 0, "plain news"},
      {"NEWS.SCR", 1, 0, "ansi news"},
      {"NEWS", 1, 1, "bare news"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    FakePlatform fake;
    fake.WriteFile("NEWS.SCR", "ansi news\r\n");
    fake.WriteFile("NEWS.BBS", "plain news\r\n");
    fake.WriteFile("NEWS", "bare news\r\n");
    fake.console.Type(" ");
    DISPLAYFILE(k.name, k.complete, k.ansiExt, 0);
    EXPECT_NE(fake.console.output.find(std::string(k.shown) + "\n\r"), std::string::npos);
  }
}

TEST(DISPLAYFILE, AMissingFileIsLoggedAndPaused) {
  FakePlatform fake;
  callerInfo.ansi = false;
  fake.console.Type(" ");
  DISPLAYFILE("KULVA", 0, 0, 1);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[DISPLAYFILE] Cannot open file [KULVA.BBS].\r\n"),
            std::string::npos);
  EXPECT_EQ(Pages(fake.console.output).size(), 1u);
  EXPECT_EQ(fake.console.output.find("Page"), std::string::npos);
  EXPECT_NE(fake.console.output.find("*ANY*"), std::string::npos);
  EXPECT_TRUE(fake.console.keys.empty());
}

}  // namespace
}  // namespace kx::testing
