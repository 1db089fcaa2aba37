// A real terminal emulator's screen (libvterm, 80 by 25) for the end-to-end tests: the bytes a
// caller's terminal receives go in as the game sends them, in code page 437, and what a person
// would see comes back out by screen line and column, both counted from 1 as the cursor
// sequences count them.
#pragma once

#include <string>

struct VTerm;
struct VTermScreen;

namespace kx::testing {

// One character place of the screen as a person sees it.
struct VtermCell {
  char32_t code = U' ';  // the Unicode character; a blank for a place never written
  bool bold = false;
  bool reverse = false;
};

class VtermScreen {
 public:
  static constexpr int kLines = 25;
  static constexpr int kColumns = 80;

  VtermScreen();
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Renders bytes of code page 437: each goes to the emulator, in its UTF-8 mode, as its Unicode
  // character, so the bytes 0x80 to 0x9F are letters, not control codes.
  void Feed(const std::string& cp437);
  // Renders bytes as a UTF-8 terminal receives them: as they are.
  void FeedUtf8(const std::string& utf8);
  // What the terminal has sent back since it was last asked: its answers to requests such as
  // the cursor position report.
  std::string TakeAnswers();

  // Where the cursor stands, counted from 1.
  int CursorLine() const;
  int CursorColumn() const;
  // A place outside the screen reads as a blank without attributes.
  VtermCell At(int line, int column) const;
  // `length` places of a line from `column`, in UTF-8.
  std::string Text(int line, int column, int length) const;
  // A whole line in UTF-8 without its trailing blanks.
  std::string Line(int line) const;
  // Every line, numbered, for a failure message.
  std::string Dump() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The character in UTF-8, as the text readers above give it.
std::string Utf8(char32_t code);

}  // namespace kx::testing
