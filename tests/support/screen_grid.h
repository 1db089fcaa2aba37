// A tiny terminal for tests: it takes the bytes the game sends and keeps the screen a person
// would see, character and attributes per cell, so tests can check where things land.
// Understood: ESC[r;cH (either number may be left out), ESC[nC and ESC[nD, ESC[2J, ESC[K, SGR
// (bold, blink, reverse, colours), "\n", "\r", "\b", "\f" (clears, like a BBS terminal); anything
// else is noted.
#pragma once

#include <string>
#include <vector>

namespace kx::testing {

struct GridCell {
  char ch = ' ';
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  int foreground = 0;  // 30 to 37, 0 for the default
  int background = 0;  // 40 to 47, 0 for the default
};

class ScreenGrid {
 public:
  static constexpr int kLines = 25;
  static constexpr int kColumns = 80;

  ScreenGrid();
  void Feed(const std::string& bytes);

  // Lines and columns count from 1, as the cursor sequences do.
  const GridCell& At(int line, int column) const;
  char Char(int line, int column) const { return At(line, column).ch; }
  // `length` characters of a line from `column`.
  std::string Text(int line, int column, int length) const;
  // A whole line without its trailing blanks.
  std::string Line(int line) const;

  int cursorLine = 1;
  int cursorColumn = 1;
  // Escape sequences the grid did not understand, as they arrived.
  std::vector<std::string> unknown;

 private:
  void Clear();
  void Put(char ch);
  void LineFeed();
  void Sequence(const std::string& parameters, char final);
  void SelectGraphics(const std::vector<int>& parameters);

  std::vector<std::vector<GridCell>> cells_;
  GridCell pen_;
  std::string pending_;  // an escape sequence still arriving
};

}  // namespace kx::testing
