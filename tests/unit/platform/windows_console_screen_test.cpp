// The door's screens drawn through the console's own calls on a console screen buffer of 80 by
// 25, then read back cell by cell: the same characters in the same places in the same colours as
// the ANSI interpreter's screen, which the Linux tests set beside a real terminal emulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/cp437.h"
#include "platform/windows/console_screen.h"
#include "unit/platform/ansi_screen_grid.h"

namespace kx::testing {
namespace {

// A screen buffer of its own on the process's console (one is made when the tests have none),
// blank, with the cursor at its top left.
class ScreenBuffer {
 public:
  ScreenBuffer() {
    if (GetConsoleWindow() == nullptr) AllocConsole();
    handle =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    SMALL_RECT small{0, 0, 0, 0};
    SetConsoleWindowInfo(handle, TRUE, &small);
    SetConsoleScreenBufferSize(handle, COORD{AnsiGrid::kColumns, AnsiGrid::kLines});
    SMALL_RECT window{0, 0, AnsiGrid::kColumns - 1, AnsiGrid::kLines - 1};
    SetConsoleWindowInfo(handle, TRUE, &window);
    DWORD done = 0;
    FillConsoleOutputCharacterW(handle, L' ', AnsiGrid::kColumns * AnsiGrid::kLines, COORD{0, 0},
                                &done);
    FillConsoleOutputAttribute(handle, 0x07, AnsiGrid::kColumns * AnsiGrid::kLines, COORD{0, 0},
                               &done);
    SetConsoleCursorPosition(handle, COORD{0, 0});
  }
  ~ScreenBuffer() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  // Empty when the buffer is there and its window is 80 by 25; else what is wrong.
  std::string Problem() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle == INVALID_HANDLE_VALUE)
      return "no console screen buffer, error " + std::to_string(GetLastError());
    if (!GetConsoleScreenBufferInfo(handle, &info)) return "no screen buffer information";
    if (info.srWindow.Right - info.srWindow.Left + 1 == AnsiGrid::kColumns &&
        info.srWindow.Bottom - info.srWindow.Top + 1 == AnsiGrid::kLines)
      return "";
    return "a window of " + std::to_string(info.srWindow.Right - info.srWindow.Left + 1) + " by " +
           std::to_string(info.srWindow.Bottom - info.srWindow.Top + 1) + " in a buffer of " +
           std::to_string(info.dwSize.X) + " by " + std::to_string(info.dwSize.Y);
  }

  HANDLE handle = INVALID_HANDLE_VALUE;

 private:
  static HANDLE Create() {
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
};

// Every cell of the console beside the interpreter's; the cursor too.
void ExpectConsoleShows(HANDLE handle, const AnsiGrid& expected, const std::string& name) {
  CHAR_INFO cells[AnsiGrid::kLines * AnsiGrid::kColumns];
  SMALL_RECT region{0, 0, AnsiGrid::kColumns - 1, AnsiGrid::kLines - 1};
  ASSERT_TRUE(ReadConsoleOutputW(handle, cells, COORD{AnsiGrid::kColumns, AnsiGrid::kLines},
                                 COORD{0, 0}, &region))
      << name;
  int differences = 0;
  for (int line = 0; line < AnsiGrid::kLines; ++line)
    for (int column = 0; column < AnsiGrid::kColumns; ++column) {
      const CHAR_INFO& got = cells[line * AnsiGrid::kColumns + column];
      const AnsiCell& want = expected.At(line, column);
      if (got.Char.UnicodeChar != static_cast<wchar_t>(platform::Cp437ToUnicode(want.character)) ||
          (got.Attributes & 0xFF) != want.attribute) {
        if (++differences <= 10)
          ADD_FAILURE() << name << ": line " << line << ", column " << column << ": console U+"
                        << std::hex << int(got.Char.UnicodeChar) << " " << int(got.Attributes)
                        << ", expected U+" << platform::Cp437ToUnicode(want.character) << " "
                        << int(want.attribute);
      }
    }
  EXPECT_EQ(differences, 0) << name;
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &info));
  EXPECT_EQ(info.dwCursorPosition.Y, expected.cursorLine) << name;
  EXPECT_EQ(info.dwCursorPosition.X, expected.cursorColumn) << name;
}

TEST(WindowsConsoleScreen, TheDoorsScreensReadBackAsTheInterpreterDrewThem) {
  std::vector<std::pair<std::string, std::string>> screens;
  for (const DoorScreen& screen : DoorScreens()) screens.push_back({screen.name, screen.bytes});
  std::string lines;
  for (int i = 0; i < 40; ++i)
    lines += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\n\r";
  screens.push_back({"scrolled", "\x1b[44m" + lines + std::string(85, 'w')});
  for (const auto& [name, bytes] : screens) {
    ScreenBuffer buffer;
    ASSERT_EQ(buffer.Problem(), "");
    platform::ConsoleScreen console(buffer.handle);
    // In writes of a few hundred bytes, as the gathered output leaves.
    for (std::size_t at = 0; at < bytes.size(); at += 300)
      ASSERT_TRUE(console.Write(bytes.data() + at, std::min<std::size_t>(300, bytes.size() - at)));
    ExpectConsoleShows(buffer.handle, Interpreted(bytes), name);
  }
}

}  // namespace
}  // namespace kx::testing
