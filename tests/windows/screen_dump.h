// The sysop's screens that a Windows console and a Linux terminal are set side by side on, and
// the form both players dump them in (kultivax_console_screens from a console's buffer,
// linux_screens from libvterm's screen) for same_screens.py to compare cell by cell.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kx::screen_dump {

constexpr int kLines = 25;
constexpr int kColumns = 80;

// One screen of the run: the keys that bring it, and the text it ends with.
struct Step {
  const char* name;
  const char* keys;
  const char* shownLast;
};

inline constexpr Step kSteps[] = {
    {"title", "", "key to continue..."},
    {"map", " ", "Enter option? (CDFHMQRSVW!?)"},
    {"help", "H", "More? [C]ontinue [S]top"},
};

// A place of the screen: its character, and its colours as the PC's attribute: the foreground
// in the low four bits (blue 1, green 2, red 4, bright 8), the background in the high four.
struct Cell {
  char32_t character = U' ';
  unsigned attribute = 0x07;

  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::vector<Cell> cells = std::vector<Cell>(kLines * kColumns);  // line after line
  int cursorLine = 0;
  int cursorColumn = 0;

  bool operator==(const Screen&) const = default;
};

inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The screen's characters, line after line, in UTF-8: where a step's last text is looked for.
inline std::string Text(const Screen& screen) {
  std::string text;
  for (const Cell& cell : screen.cells) AppendUtf8(text, cell.character);
  return text;
}

// "screen <name>", "cursor <line> <column>" (from 0), then a line for each screen line: its 80
// attributes in hexadecimal, a tab, and its 80 characters in UTF-8.
inline void Write(std::FILE* dump, const char* name, const Screen& screen) {
  std::fprintf(dump, "screen %s\ncursor %d %d\n", name, screen.cursorLine, screen.cursorColumn);
  for (int line = 0; line < kLines; ++line) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      const Cell& cell = screen.cells[line * kColumns + column];
      std::fprintf(dump, "%02x", cell.attribute & 0xFF);
      AppendUtf8(text, cell.character);
    }
    std::fprintf(dump, "\t%s\n", text.c_str());
  }
}

}  // namespace kx::screen_dump
