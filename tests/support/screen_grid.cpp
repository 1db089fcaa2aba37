// The tests' tiny terminal.
#include "support/screen_grid.h"

#include <algorithm>
#include <cstdlib>

namespace kx::testing {

namespace {

// Turns a stream of bytes into a screen of cells. Feed sends plain characters to Put and collects
// escape sequences in pending_, which outlives the call, so a sequence may be split between two
// Feeds. Sequence then moves the cursor, erases, or lets SelectGraphics change pen_, the
// attributes Put stamps on later characters. The cursor counts from 1, the rows and columns of
// cells_ from 0.
constexpr char kEsc = '\x1b';

// The added ";" closes the last number, and a number left out becomes 0: "5;10" gives {5, 10},
// ";7" gives {0, 7}, and an empty string gives {0}, which makes ESC[m a reset.
std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers;
  std::string current;
  for (char ch : parameters + ";") {
    if (ch == ';') {
      numbers.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
      current.clear();
    } else {
      current += ch;
    }
  }
  return numbers;
}

}  // namespace

ScreenGrid::ScreenGrid() {
  Clear();
}

void ScreenGrid::Clear() {
  // Cursor and pen stay as they are; the form feed case homes the cursor itself.
  cells_.assign(kLines, std::vector<GridCell>(kColumns));
}

const GridCell& ScreenGrid::At(int line, int column) const {
  static const GridCell outside{'?'};
  if (line < 1 || line > kLines || column < 1 || column > kColumns) return outside;
  return cells_[line - 1][column - 1];
}

std::string ScreenGrid::Text(int line, int column, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text += Char(line, column + i);
  return text;
}

std::string ScreenGrid::Line(int line) const {
  std::string text = Text(line, 1, kColumns);
  // On a blank line nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void ScreenGrid::LineFeed() {
  if (cursorLine < kLines) {
    ++cursorLine;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(kColumns);
}

void ScreenGrid::Put(char ch) {
  // After column 80 is written the cursor rests at 81 and wraps only when another character comes,
  // so a full line followed by "\r\n" moves down one line, not two.
  if (cursorColumn > kColumns) {
    cursorColumn = 1;
    LineFeed();
  }
  GridCell& cell = cells_[cursorLine - 1][cursorColumn - 1];
  cell = pen_;
  cell.ch = ch;
  ++cursorColumn;
}

void ScreenGrid::SelectGraphics(const std::vector<int>& parameters) {
  for (int p : parameters) {
    if (p == 0) {
      pen_ = GridCell{};
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 5) {
      pen_.blink = true;
    } else if (p == 7) {
      pen_.reverse = true;
    } else if (p == 27) {
      pen_.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen_.foreground = p;
    } else if (p >= 40 && p <= 47) {
      pen_.background = p;
    } else {
      unknown.push_back("SGR " + std::to_string(p));
    }
  }
}

void ScreenGrid::Sequence(const std::string& parameters, char final) {
  std::vector<int> numbers = Numbers(parameters);
  if (final == 'H' || final == 'f') {
    int line = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
    int column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
    cursorLine = std::min(line, kLines);
    cursorColumn = std::min(column, kColumns);
  } else if (final == 'C' || final == 'D') {
    int by = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
    // From column 3, ESC[10D gives -7, which is held at 1.
    cursorColumn = std::clamp(cursorColumn + (final == 'C' ? by : -by), 1, kColumns);
  } else if (final == 'J' && parameters == "2") {
    Clear();
  } else if (final == 'K' && (parameters.empty() || parameters == "0")) {
    for (int c = cursorColumn; c <= kColumns; ++c) cells_[cursorLine - 1][c - 1] = GridCell{};
  } else if (final == 'm') {
    SelectGraphics(numbers);
  } else {
    unknown.push_back("ESC[" + parameters + final);
  }
}

void ScreenGrid::Feed(const std::string& bytes) {
  for (char ch : bytes) {
    if (!pending_.empty()) {
      pending_ += ch;
      if (pending_.size() == 2 && ch != '[') {
        unknown.push_back(pending_);
        pending_.clear();
      } else if (pending_.size() > 2 && ch >= 0x40 && ch <= 0x7E) {
        // For ESC[12;5H this passes "12;5" and 'H'. More than two bytes are required first because
        // '[' itself lies in the range of final bytes.
        Sequence(pending_.substr(2, pending_.size() - 3), ch);
        pending_.clear();
      }
      continue;
    }
    switch (ch) {
      case kEsc:
        pending_ = ch;
        break;
      case '\n':
        LineFeed();
        break;
      case '\r':
        cursorColumn = 1;
        break;
      case '\b':
        if (cursorColumn > 1) --cursorColumn;
        break;
      case '\f':
        Clear();
        cursorLine = 1;
        cursorColumn = 1;
        break;
      case '\a':
        break;
      default:
        Put(ch);
        break;
    }
  }
}

}  // namespace kx::testing
