// The console screen's operations as console calls: characters as their Unicode form written
// with WriteConsoleOutputCharacterW, colours with FillConsoleOutputAttribute, erasing with
// FillConsoleOutputCharacterW, scrolling with ScrollConsoleScreenBuffer.
#include "platform/windows/console_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kx::platform {

bool ConsoleScreen::Start() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  if (!screen_) {
    top_ = info.srWindow.Top;
    left_ = info.srWindow.Left;
    screen_ = std::make_unique<AnsiScreen>(info.srWindow.Bottom - info.srWindow.Top + 1,
                                           info.srWindow.Right - info.srWindow.Left + 1);
  }
  // A line the console wrote itself (standard error's) moved the cursor: writing goes on from
  // there. Where this screen left it, a pending wrap at the last column is kept.
  if (info.dwCursorPosition.X != placed_.X || info.dwCursorPosition.Y != placed_.Y)
    screen_->SetCursor(info.dwCursorPosition.Y - top_, info.dwCursorPosition.X - left_);
  return true;
}

bool ConsoleScreen::Write(const char* bytes, std::size_t length) {
  if (!Start()) return false;
  screen_->Feed(bytes, length, *this);
  return true;
}

COORD ConsoleScreen::Place(int line, int column) const {
  return COORD{static_cast<SHORT>(left_ + column), static_cast<SHORT>(top_ + line)};
}

void ConsoleScreen::WriteRun(int line, int column, const unsigned char* cp437, std::size_t length,
                             std::uint8_t attribute) {
  wchar_t wide[256];
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 256));
    for (DWORD i = 0; i < chunk; ++i) wide[i] = static_cast<wchar_t>(Cp437ToUnicode(cp437[i]));
    DWORD done = 0;
    WriteConsoleOutputCharacterW(output_, wide, chunk, Place(line, column), &done);
    FillConsoleOutputAttribute(output_, attribute, chunk, Place(line, column), &done);
    cp437 += chunk;
    length -= chunk;
    column += static_cast<int>(chunk);
  }
}

void ConsoleScreen::ClearRun(int line, int column, int length, std::uint8_t attribute) {
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(length), Place(line, column),
                              &done);
  FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(length), Place(line, column),
                             &done);
}

void ConsoleScreen::ScrollUp(std::uint8_t attribute) {
  const int lines = screen_->Lines();
  const int columns = screen_->Columns();
  if (lines < 2) {
    ClearRun(0, 0, columns, attribute);
    return;
  }
  SMALL_RECT moved{left_, static_cast<SHORT>(top_ + 1), static_cast<SHORT>(left_ + columns - 1),
                   static_cast<SHORT>(top_ + lines - 1)};
  CHAR_INFO fill;
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = attribute;
  ScrollConsoleScreenBufferW(output_, &moved, nullptr, Place(0, 0), &fill);
}

void ConsoleScreen::PlaceCursor(int line, int column, std::uint8_t attribute) {
  placed_ = Place(line, column);
  SetConsoleCursorPosition(output_, placed_);
  // Text the console writes itself, such as a line on standard error, takes the door's colour.
  SetConsoleTextAttribute(output_, attribute);
}

}  // namespace kx::platform
