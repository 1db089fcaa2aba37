// The door's ANSI screens drawn on a Windows console through the console's own calls (cursor
// placed, characters and colours written into the screen buffer, lines cleared and scrolled), so
// every console shows them alike, whether or not it understands escape sequences itself.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/ansi_screen.h"

namespace kx::platform {

class ConsoleScreen : private AnsiScreenSink {
 public:
  // Draws on `output`, a console screen buffer, in the window it shows.
  explicit ConsoleScreen(HANDLE output) : output_(output) {}

  // Interprets and draws the game's bytes (code page 437); false when `output` is no console.
  bool Write(const char* bytes, std::size_t length);

 private:
  // The console's window, found at the first write; the cursor taken again from the console when
  // something other than this screen moved it.
  bool Start();
  COORD Place(int line, int column) const;

  void WriteRun(int line, int column, const unsigned char* cp437, std::size_t length,
                std::uint8_t attribute) override;
  void ClearRun(int line, int column, int length, std::uint8_t attribute) override;
  void ScrollUp(std::uint8_t attribute) override;
  void PlaceCursor(int line, int column, std::uint8_t attribute) override;

  HANDLE output_;
  std::unique_ptr<AnsiScreen> screen_;
  SHORT top_ = 0;  // the window's first line and column in the screen buffer
  SHORT left_ = 0;
  COORD placed_{-1, -1};  // where this screen last left the console's cursor
};

}  // namespace kx::platform
