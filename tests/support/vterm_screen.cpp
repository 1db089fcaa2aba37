// The libvterm screen behind VtermScreen: code page 437 turned into UTF-8 on the way in, the
// cells read back one by one on the way out.
#include "support/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

#include "platform/cp437.h"

namespace kx::testing {

// The value's size picks one to four bytes: the lead byte takes the top bits, and each later byte
// six more under 0x80. U+2550 takes the third branch and becomes E2 95 90.
std::string Utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// vterm_new takes rows before columns. The screen belongs to the emulator, so it is obtained from
// it here and the destructor frees vt_ alone.
VtermScreen::VtermScreen() : vt_(vterm_new(kLines, kColumns)), screen_(nullptr) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // The hard reset sets up the screen's cells and must come before the first input.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::Feed(const std::string& cp437) {
  std::string utf8;
  utf8.reserve(cp437.size() * 3);
  for (char byte : cp437) {
    char encoded[3];
    // Without the cast, bytes from 0x80 up would be negative where char is signed.
    std::size_t length = platform::Cp437ToUtf8(static_cast<unsigned char>(byte), encoded);
    utf8.append(encoded, length);
  }
  FeedUtf8(utf8);
}

void VtermScreen::FeedUtf8(const std::string& utf8) {
  vterm_input_write(vt_, utf8.data(), utf8.size());
  vterm_screen_flush_damage(screen_);
}

std::string VtermScreen::TakeAnswers() {
  std::string answers;
  char buffer[256];
  // Reads until nothing is left, so an answer longer than the buffer comes back whole and the next
  // call starts afresh.
  for (std::size_t got; (got = vterm_output_read(vt_, buffer, sizeof buffer)) > 0;)
    answers.append(buffer, got);
  return answers;
}

int VtermScreen::CursorLine() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  // libvterm counts rows from 0.
  return cursor.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  return cursor.col + 1;
}

VtermCell VtermScreen::At(int line, int column) const {
  VtermCell result;
  if (line < 1 || line > kLines || column < 1 || column > kColumns) return result;
  VTermScreenCell cell{};
  VTermPos place{line - 1, column - 1};
  if (vterm_screen_get_cell(screen_, place, &cell) == 0) return result;
  // An erased cell holds 0, so the default blank stays. Only the cell's first character is kept,
  // without combining marks.
  if (cell.chars[0] != 0) result.code = static_cast<char32_t>(cell.chars[0]);
  result.bold = cell.attrs.bold != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

std::string VtermScreen::Text(int line, int column, int length) const {
  std::string text;
  // Places past the right edge add blanks: Text(1, 79, 4) gives columns 79 and 80, then two
  // spaces.
  for (int c = column; c < column + length; ++c) text += Utf8(At(line, c).code);
  return text;
}

std::string VtermScreen::Line(int line) const {
  std::string text = Text(line, 1, kColumns);
  // Searching by bytes works because no multibyte UTF-8 character contains the space byte.
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string VtermScreen::Dump() const {
  std::string dump;
  for (int line = 1; line <= kLines; ++line) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", line);
    dump += number;
    dump += Line(line);
    dump += '\n';
  }
  return dump;
}

}  // namespace kx::testing
