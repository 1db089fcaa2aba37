// The web pages' shared parts: text escaped and turned from code page 437 into UTF-8, the page's
// head, and the writing of a page through its temporary file when any step of it fails.
#include "bulletins/web_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "session/config.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

// A case checks both the page text and the returned count, which is of characters shown and not of
// bytes. The five code page 437 bytes give 2+3+3+3+2 = 13 bytes of UTF-8 and still count as 5; "&"
// counts as 1 although it is written as "&amp;".
TEST(WebPage, TextIsEscapedAndShownInUnicode) {
  struct Case {
    const char* what;
    std::string text;
    std::string page;
    std::size_t shown;
  };
  // In the control byte case the literal is split after \x7f because C is a hex digit and would
  // otherwise be read as part of the escape. ESC itself goes, but the "[31m" behind it is ordinary
  // text here and stays, hence 7 for "A[31mBC".
  const Case cases[] = {
      {"markup is text", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", 25},
      {"the five special characters", "a&b\"c'd<>", "a&amp;b&quot;c&#39;d&lt;&gt;", 9},
      {"references stay as they were typed", "&amp;", "&amp;amp;", 5},
      {"code page 437 letters, frames and blocks", "\x82\xC9\xCD\xDB\xE1",
       "\xC3\xA9\xE2\x95\x94\xE2\x95\x90\xE2\x96\x88\xC3\x9F", 5},
      {"control bytes are left out",
       "A\x1b[31mB\a\r\n\t\x7f"
       "C",
       "A[31mBC", 7},
      {"the no-break space of 0xFF is kept", "\xFF", "\xC2\xA0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string page;
    // No length is passed, so the zero from c_str() ends the text.
    EXPECT_EQ(AppendText(page, c.text.c_str()), c.shown);
    EXPECT_EQ(page, c.page);
  }
}

// Two limits end a text, whichever comes first: the size of the field, or a zero inside it.
TEST(WebPage, TextStopsAtItsFieldOrItsZero) {
  const char field[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};  // no zero in the field
  std::string page;
  // The size is what stops the reading here; without it AppendText would run past the eighth byte
  // looking for a zero.
  EXPECT_EQ(AppendText(page, field, sizeof field), 8u);
  EXPECT_EQ(page, "ABCDEFGH");
  // AppendText adds to what the page already holds, so the second half needs an empty one.
  page.clear();
  // Five bytes are allowed, but the zero at index 2 ends the text, so "CD" is not shown.
  EXPECT_EQ(AppendText(page, "AB\0CD", 5), 2u);
  EXPECT_EQ(page, "AB");
}

TEST(WebPage, HeadNamesTheBbsAsTextAndTheTimeItWasWritten) {
  FakePlatform fake;
  fake.clock.today = {1991, 3, 7};
  fake.clock.timeOfDay = {14, 5, 9, 0};
  // The name mixes markup, quotes and a trailing ESC. The first must come out escaped in both
  // title and heading, the last must vanish from both.
  std::strcpy(doorConfig.bbsName, "<b>Bob's & \"Co\"</b>\x1b");
  std::string page;
  BeginPage(page, "Kultivax Report");
  EndPage(page);
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the page begins with these lines.
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  EXPECT_NE(page.find("\n<meta name=\"date\" content=\"1991-03-07T14:05:09\">\n"),
            std::string::npos);
  const std::string name = "&lt;b&gt;Bob&#39;s &amp; &quot;Co&quot;&lt;/b&gt;";
  EXPECT_NE(page.find("<title>Kultivax Report - " + name + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + name + "</h1>\n<pre>\n"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The four closing lines are 7 + 8 + 8 + 8 = 31 bytes, so nothing may follow them.
  EXPECT_EQ(page.substr(page.size() - 31), "</pre>\n</main>\n</body>\n</html>\n");
}

TEST(WebPage, ABbsWithoutAShownNameGetsNoHeading) {
  FakePlatform fake;
  // The field is not empty, yet neither byte is shown. The heading, and the " - " in the title,
  // depend on what would be visible and not on the length of the field.
  std::strcpy(doorConfig.bbsName, "\a\x1b");
  std::string page;
  BeginPage(page, "Kultivax Winners");
  EXPECT_NE(page.find("<title>Kultivax Winners</title>"), std::string::npos);
  EXPECT_EQ(page.find("<h1>"), std::string::npos);
}

TEST(WebPage, NeedsNothingOutsideItself) {
  FakePlatform fake;
  std::string page;
  BeginPage(page, "Kultivax Report");
  EndPage(page);
  // The bare "//" also catches an absolute address in a tag or attribute that the other strings do
  // not name.
  for (const char* outside : {"<script", "<link", "src=", "href=", "url(", "@import", "//"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST(WebPage, FileNamesComeFromTheBase) {
  const char base[80] = "/var/www/bbs/KULVARPT";
  // The size given is that of the whole field, so the base ends at its zero or at the field's
  // limit. Page and temporary file share the directory and differ in the last letter.
  PageFiles files = PageFilesOf(base, sizeof base);
  EXPECT_STREQ(files.page, "/var/www/bbs/KULVARPT.HTM");
  EXPECT_STREQ(files.temporary, "/var/www/bbs/KULVARPT.HTN");
  char longest[80];
  std::memset(longest, 'B', sizeof longest);  // a base that fills its field, zero and all
  // Of the 80 letters 79 are used, the last place counting as the zero: 79 + 4 for ".HTM" = 83
  // characters, or 84 bytes with the zero.
  EXPECT_EQ(std::strlen(PageFilesOf(longest, sizeof longest).page), 84u - 1);
}

TEST(WebPage, WritesThePageWholeAndLeavesNoTemporaryFile) {
  FakePlatform fake;
  // An older page is put there first, so the test shows a replacement and not just a first write.
  fake.WriteFile("KULVARPT.HTM", "old page");
  PageFiles files = PageFilesOf("KULVARPT", 80);
  EXPECT_EQ(WritePage(files, "new page"), PageWrite::kWritten);
  EXPECT_EQ(fake.ReadFile("KULVARPT.HTM"), "new page");
  EXPECT_FALSE(fake.FileExists("KULVARPT.HTN"));
}

// Every step of the write failing in turn: the open, the write, the flush, the close and the
// rename. The old page stands whole and the temporary file is gone.
TEST(WebPage, AFailedStepLeavesTheOldPage) {
  // Indexed by step - 1: a failed open has its own result, while the four later steps share
  // kCannotWrite.
  const PageWrite expected[] = {PageWrite::kCannotOpen, PageWrite::kCannotWrite,
                                PageWrite::kCannotWrite, PageWrite::kCannotWrite,
                                PageWrite::kCannotWrite};
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    FakePlatform fake;
    fake.WriteFile("KULVARPT.HTM", "old page");
    // operations is the count of file operations so far, so adding the step picks the one to fail.
    // It is read after the old page is written, which keeps that setup out of the count.
    fake.files.failAt = fake.files.operations + step;
    EXPECT_EQ(WritePage(PageFilesOf("KULVARPT", 80), "new page"), expected[step - 1]);
    EXPECT_EQ(fake.ReadFile("KULVARPT.HTM"), "old page");
    EXPECT_FALSE(fake.FileExists("KULVARPT.HTN"));
  }
}

TEST(WebPage, TheOldPageIsWholeWhileTheNewOneIsWritten) {
  FakePlatform fake;
  fake.WriteFile("KULVARPT.HTM", "old page");
  std::string seen;
  // The hook runs when the new text is already in the temporary file but has not yet taken the
  // page's name. If it were never called, seen would stay empty and the last check would fail.
  fake.files.beforeRename = [&](const char*, const char*) { seen = fake.ReadFile("KULVARPT.HTM"); };
  EXPECT_EQ(WritePage(PageFilesOf("KULVARPT", 80), "new page"), PageWrite::kWritten);
  EXPECT_EQ(seen, "old page");
}

}  // namespace
}  // namespace kx::testing
