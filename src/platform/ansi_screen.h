// A small ANSI terminal for a console that draws through calls of its own instead of escape
// sequences: the game's bytes (code page 437 with the colour, cursor and erase sequences of its
// screens) become plain operations on a screen of cells, with line ends, wrapping at the last
// column and scrolling done as an ANSI terminal does them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::platform {

// What a console does with the interpreter's operations. Lines and columns count from 0. An
// attribute is the PC text mode's: the foreground colour in the low four bits (blue 1, green 2,
// red 4, bright 8), the background colour in the high four.
class AnsiScreenSink {
 public:
  virtual ~AnsiScreenSink() = default;
  // Characters on one line from `column`, all in one attribute; never past the line's end.
  virtual void WriteRun(int line, int column, const unsigned char* cp437, std::size_t length,
                        std::uint8_t attribute) = 0;
  // `length` places of one line from `column` made blank in the attribute.
  virtual void ClearRun(int line, int column, int length, std::uint8_t attribute) = 0;
  // Every line moves up one; the last line comes in blank in the attribute.
  virtual void ScrollUp(std::uint8_t attribute) = 0;
  // Where the cursor stands and the colour text written next would take.
  virtual void PlaceCursor(int line, int column, std::uint8_t attribute) = 0;
};

// The colours and attributes the last SGR sequences chose; colours in ANSI's order (red 1,
// green 2, blue 4), 8 and above the bright ones.
struct AnsiPen {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool bold = false;
  bool blink = false;  // kept for the record: a console has no blinking
  bool reverse = false;
};

// The attribute a character drawn with the pen shows: bold brightens the foreground, reverse
// then swaps the two colours.
std::uint8_t ShownAttribute(const AnsiPen& pen);
// The attribute an erased place takes: the pen's colours, neither bold nor reversed.
std::uint8_t ErasedAttribute(const AnsiPen& pen);

class AnsiScreen {
 public:
  AnsiScreen(int lines, int columns);

  // Where the console's cursor stands before the first bytes come.
  void SetCursor(int line, int column);
  // Interprets the bytes; a sequence split between two calls goes on in the next. Ends by
  // placing the cursor.
  void Feed(const char* bytes, std::size_t length, AnsiScreenSink& sink);

  int Lines() const { return lines_; }
  int Columns() const { return columns_; }

 private:
  enum class Stage { kText, kEscape, kSequence };
  static constexpr int kMostParameters = 16;

  void Print(unsigned char byte, AnsiScreenSink& sink);
  void Control(unsigned char byte, AnsiScreenSink& sink);
  void Sequence(unsigned char final, AnsiScreenSink& sink);
  void SelectGraphics();
  void Erase(int mode, bool wholeScreen, AnsiScreenSink& sink);
  void LineFeed(AnsiScreenSink& sink);
  // Moves the cursor, clamped to the screen; a move that changes the place ends a pending wrap.
  void MoveTo(int line, int column);
  void FlushRun(AnsiScreenSink& sink);
  int Parameter(int index, int otherwise) const;

  int lines_;
  int columns_;
  int line_ = 0;
  int column_ = 0;
  // The last column was written: the next character goes to the start of the next line.
  bool wrapPending_ = false;
  AnsiPen pen_;
  int savedLine_ = 0;
  int savedColumn_ = 0;

  Stage stage_ = Stage::kText;
  int parameters_[kMostParameters] = {};
  int parameterCount_ = 0;
  bool ignored_ = false;  // a private or intermediate byte: a sequence this screen does not do

  // Characters written since the last other operation, all on one line in one attribute.
  std::string run_;
  int runLine_ = 0;
  int runColumn_ = 0;
  std::uint8_t runAttribute_ = 0;
};

}  // namespace kx::platform
