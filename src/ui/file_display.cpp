// A text file shown to the caller page by page: each page on a cleared screen, "More?" between
// pages and the any-key pause after the last. The file's bytes go out as they are, so a file
// with ANSI sequences reaches an ANSI caller as a coloured screen.
#include "ui/file_display.h"

#include <cstdio>
#include <cstring>

#include "platform/text_file.h"
#include "session/drop/dropfile.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr std::size_t kFileNameSize = 84;  // 83 characters and the terminating zero

// Lines are read into TextBuffer leaving one byte for the carriage return added after a line end;
// a longer line arrives in several pieces and only its last piece ends the line on screen.
constexpr std::size_t kPieceSize = kTextBufferSize - 1;

void BuildFileName(char (&name)[kFileNameSize], const char* fileName, int complete, int ansiExt) {
  if (complete)
    std::snprintf(name, sizeof name, "%s", fileName);
  else
    std::snprintf(name, sizeof name, "%s%s", fileName, ansiExt ? ".SCR" : ".BBS");
}

// The rows of a page besides the file's lines on a terminal of known rows: the row that the
// last line's end leaves the cursor on and the row of "More?" or of the any-key pause below it,
// the page number and the blank row after it, and the row that a plain caller's form feed and
// line end pass over.
int RowsBesideTheLines(bool numbered) {
  int rows = 2;
  if (numbered) rows += 2;
  if (!callerInfo.ansi) rows += 1;
  return rows;
}

// The file's lines on a page: CALLINFO.BBS's screen length less 3, or as many as fit in the rows
// of a caller's terminal with the rest of the page.
int LinesPerPage(bool numbered) {
  int lines = callerInfo.screenMeasure == ScreenMeasure::kTerminalRows
                  ? callerInfo.screenLines - RowsBesideTheLines(numbered)
                  : callerInfo.screenLines - 3;
  return lines > 0 ? lines : 1;  // a screen too short for a page still shows the file
}

// Sends one page; false when the lines ended on it.
bool ShowPage(const PageLines& nextLine, bool numbered, int& page) {
  ClearScreen();
  if (numbered) {
    AnsiMagenta();
    ++page;
    std::snprintf(TextBuffer, kTextBufferSize, "Page %d\n\r\n\r", page);
    OUTPT(TextBuffer);
    AnsiReset();
  }
  for (int shown = 0, most = LinesPerPage(numbered); shown < most; ++shown) {
    if (!nextLine(TextBuffer, kPieceSize)) return false;
    std::size_t length = std::strlen(TextBuffer);
    if (length > 0 && TextBuffer[length - 1] == '\n') {
      TextBuffer[length] = '\r';
      TextBuffer[length + 1] = '\0';
    }
    OUTPT(TextBuffer);
  }
  return true;
}

}  // namespace

void ShowPages(const PageLines& nextLine, bool numbered) {
  int page = 0;
  AnsiReset();
  for (;;) {
    if (!ShowPage(nextLine, numbered, page)) {
      PressAnyKey();
      break;
    }
    if (AskMore()) break;
  }
}

void DISPLAYFILE(const char* fileName, int complete, int ansiExt, int numbered) {
  char name[kFileNameSize];
  BuildFileName(name, fileName, complete, ansiExt);
  ShowActivity("File Display", name);
  platform::TextFile file;
  if (!platform::OpenText(file, name, platform::OpenMode::kRead)) {
    char message[kTextBufferSize];
    std::snprintf(message, sizeof message, "[DISPLAYFILE] Cannot open file [%s].", name);
    LogEvent(message);
    ClearScreen();
    PressAnyKey();
    return;
  }
  ShowPages(
      [&file](char* line, std::size_t size) { return platform::ReadTextLine(file, line, size); },
      numbered != 0);
  platform::CloseText(file);
}

}  // namespace kx
