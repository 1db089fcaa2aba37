// The ANSI interpreter: a parser of escape sequences, the cursor with the pending wrap of the
// last column, and the pen, turned into runs of characters, cleared runs and scrolls.
#include "platform/ansi_screen.h"

#include <algorithm>

namespace kx::platform {
namespace {

// Turns a stream of bytes with ANSI sequences into drawing calls on an AnsiScreenSink. Feed runs a
// three-stage parser that hands printable bytes to Print, control bytes to Control and finished
// sequences to Sequence; stage, parameters, cursor and pen last from one call to the next.
// Characters gather in a run, which is flushed when place or attribute no longer fits, before an
// erase or a scroll, and at the end of Feed, so the sink gets its operations in the order the
// bytes asked for them.
constexpr unsigned char kEscape = 0x1B;
constexpr int kTabWidth = 8;
constexpr int kLargestParameter = 9999;

// A colour of ANSI's order (red 1, blue 4) in the PC's (blue 1, red 4); the bright bit stays.
std::uint8_t PcColour(std::uint8_t ansi) {
  // Bits 0 and 2 trade places and bit 1 stays: red 1 becomes 4, cyan 6 becomes 3, bright yellow 11
  // becomes 14.
  return static_cast<std::uint8_t>((ansi & 0x8) | ((ansi & 0x1) << 2) | (ansi & 0x2) |
                                   ((ansi & 0x4) >> 2));
}

// The background goes in the high four bits: white 7 on ANSI blue 4 gives 0x17.
std::uint8_t Attribute(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>(PcColour(foreground) | (PcColour(background) << 4));
}

}  // namespace

std::uint8_t ShownAttribute(const AnsiPen& pen) {
  // Bold is applied before the swap, so under reverse the brightness moves to the background: bold
  // red 1 on blue 4, reversed, becomes 4 on 9, attribute 0xC1.
  std::uint8_t foreground = pen.bold ? pen.foreground | 0x8 : pen.foreground;
  std::uint8_t background = pen.background;
  if (pen.reverse) std::swap(foreground, background);
  return Attribute(foreground, background);
}

std::uint8_t ErasedAttribute(const AnsiPen& pen) {
  return Attribute(pen.foreground, pen.background);
}

// At least one line and one column, since the clamps to lines_ - 1 and columns_ - 1 need an upper
// bound that is not below 0.
AnsiScreen::AnsiScreen(int lines, int columns)
    : lines_(std::max(lines, 1)), columns_(std::max(columns, 1)) {}

void AnsiScreen::SetCursor(int line, int column) {
  line_ = std::clamp(line, 0, lines_ - 1);
  column_ = std::clamp(column, 0, columns_ - 1);
  wrapPending_ = false;
}

void AnsiScreen::Feed(const char* bytes, std::size_t length, AnsiScreenSink& sink) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    switch (stage_) {
      case Stage::kText:
        if (byte == kEscape) {
          stage_ = Stage::kEscape;
          ignored_ = false;
        } else if (byte < 0x20 || byte == 0x7F) {
          Control(byte, sink);
        } else {
          Print(byte, sink);
        }
        break;
      case Stage::kEscape:
        // Text is the stage to fall back to: a branch that sets no other ends the sequence with
        // this byte.
        stage_ = Stage::kText;
        // In ESC ( B the "(" keeps the stage and sets ignored_, so the B after it is swallowed
        // instead of printed.
        if (byte >= 0x20 && byte <= 0x2F) {
          stage_ = Stage::kEscape;  // a character set's choice and the like: its final is dropped
          ignored_ = true;
        } else if (ignored_ && byte >= 0x30 && byte <= 0x7E) {
          ignored_ = false;
        } else if (byte == '[') {
          stage_ = Stage::kSequence;
          parameterCount_ = 0;
          ignored_ = false;
        } else if (byte == '7') {
          // ESC 7 and ESC 8 share the save and restore of "s" and "u", which use no parameters, so
          // those left from an earlier sequence do not matter.
          Sequence('s', sink);
        } else if (byte == '8') {
          Sequence('u', sink);
        } else if (byte == kEscape) {
          stage_ = Stage::kEscape;
          ignored_ = false;
        } else if (byte < 0x20) {
          Control(byte, sink);
        }
        break;
      case Stage::kSequence:
        if (byte >= '0' && byte <= '9') {
          // -1 marks a parameter opened but not given; a count of 0 means the sequence had none at
          // all.
          if (parameterCount_ == 0) parameters_[parameterCount_++] = -1;
          int& value = parameters_[parameterCount_ - 1];
          // The -1 becomes 0 before the first digit, so "12" goes -1, 1, 12. Capping at each digit
          // keeps a long row of digits from overflowing the int.
          value = std::min(std::max(value, 0) * 10 + (byte - '0'), kLargestParameter);
        } else if (byte == ';') {
          // A leading ";" stands for an empty first parameter: ";5" is stored as -1, 5.
          if (parameterCount_ == 0) parameters_[parameterCount_++] = -1;
          if (parameterCount_ < kMostParameters) parameters_[parameterCount_++] = -1;
        } else if (byte >= 0x3A && byte <= 0x3F) {
          ignored_ = true;  // a private marker or a sub-parameter
        } else if (byte >= 0x20 && byte <= 0x2F) {
          ignored_ = true;  // an intermediate byte
        } else if (byte >= 0x40 && byte <= 0x7E) {
          stage_ = Stage::kText;
          // An ignored sequence is still read up to its final byte, so that none of it shows up as
          // text.
          if (!ignored_) Sequence(byte, sink);
        } else if (byte == kEscape) {
          stage_ = Stage::kEscape;
          ignored_ = false;
        } else if (byte == 0x18 || byte == 0x1A) {
          stage_ = Stage::kText;  // cancelled
        } else if (byte < 0x20) {
          Control(byte, sink);  // a control inside a sequence acts at once
        } else {
          stage_ = Stage::kText;  // no byte of a sequence: the sequence is dropped
        }
        break;
    }
  }
  // The run is flushed before the cursor is placed, so nothing drawn waits for the next call; only
  // an unfinished sequence does.
  FlushRun(sink);
  sink.PlaceCursor(line_, column_, ShownAttribute(pen_));
}

void AnsiScreen::Print(unsigned char byte, AnsiScreenSink& sink) {
  // On 80 columns the 80th character leaves the cursor at column 79 with the wrap pending, and the
  // 81st comes here. The flag is cleared by hand because LineFeed on the last line scrolls without
  // touching it.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed(sink);
  }
  const std::uint8_t attribute = ShownAttribute(pen_);
  // A run goes on only where it ends: begun at column 10 with three characters, it takes the next
  // one at 13.
  if (!run_.empty() &&
      (runLine_ != line_ || runColumn_ + static_cast<int>(run_.size()) != column_ ||
       runAttribute_ != attribute))
    FlushRun(sink);
  if (run_.empty()) {
    runLine_ = line_;
    runColumn_ = column_;
    runAttribute_ = attribute;
  }
  run_ += static_cast<char>(byte);
  if (column_ + 1 >= columns_) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void AnsiScreen::Control(unsigned char byte, AnsiScreenSink& sink) {
  switch (byte) {
    case '\b':
      if (column_ > 0) MoveTo(line_, column_ - 1);
      break;
    case '\t':
      // The next multiple of 8: from column 10 to 16; on 80 columns, from 74 it would be 80 and
      // stops at 79.
      MoveTo(line_, std::min((column_ / kTabWidth + 1) * kTabWidth, columns_ - 1));
      break;
    case '\n':
    case '\v':
    case '\f':
      LineFeed(sink);
      break;
    case '\r':
      MoveTo(line_, 0);
      break;
    default:
      break;  // the bell and the other controls show nothing
  }
}

void AnsiScreen::LineFeed(AnsiScreenSink& sink) {
  // The column is kept: a line feed alone does not return to the line's start.
  if (line_ + 1 < lines_) {
    MoveTo(line_ + 1, column_);
    return;
  }
  // At the last line the screen moves up and the cursor stays: a pending wrap stays pending.
  FlushRun(sink);
  // The run had to go out first, as its line number counts from before the scroll.
  sink.ScrollUp(ErasedAttribute(pen_));
}

void AnsiScreen::MoveTo(int line, int column) {
  line = std::clamp(line, 0, lines_ - 1);
  column = std::clamp(column, 0, columns_ - 1);
  // Keeps a pending wrap when nothing moves, as with a tab in the last column.
  if (line == line_ && column == column_) return;
  line_ = line;
  column_ = column;
  wrapPending_ = false;
}

int AnsiScreen::Parameter(int index, int otherwise) const {
  // An explicit 0 counts as not given, so ESC[0A moves up one line, as ESC[A does.
  if (index >= parameterCount_ || parameters_[index] <= 0) return otherwise;
  return parameters_[index];
}

void AnsiScreen::Sequence(unsigned char final, AnsiScreenSink& sink) {
  const int count = Parameter(0, 1);
  switch (final) {
    case 'H':
    case 'f':
      MoveTo(Parameter(0, 1) - 1, Parameter(1, 1) - 1);
      break;
    case 'A':
      MoveTo(line_ - count, column_);
      break;
    case 'B':
      MoveTo(line_ + count, column_);
      break;
    case 'C':
      MoveTo(line_, column_ + count);
      break;
    case 'D':
      MoveTo(line_, column_ - count);
      break;
    case 'E':
      MoveTo(line_ + count, 0);
      break;
    case 'F':
      MoveTo(line_ - count, 0);
      break;
    case 'G':
      MoveTo(line_, count - 1);
      break;
    case 'd':
      MoveTo(count - 1, column_);
      break;
    case 'J':
      // Erasing leaves the cursor where it is, for mode 2 as well, and returns early, so a pending
      // wrap stands.
      Erase(Parameter(0, 0), true, sink);
      return;
    case 'K':
      Erase(Parameter(0, 0), false, sink);
      return;
    case 'm':
      // Returns early too: a change of colour after the last column must not lose the wrap.
      SelectGraphics();
      return;
    case 's':
      savedLine_ = line_;
      savedColumn_ = column_;
      return;
    case 'u':
      // With nothing saved before, this is the top left corner. The pen is not part of what is
      // saved.
      MoveTo(savedLine_, savedColumn_);
      break;
    default:
      return;  // a request (such as the cursor position report) or a sequence never used
  }
  wrapPending_ = false;  // every cursor sequence ends a pending wrap, even where it stays
}

void AnsiScreen::Erase(int mode, bool wholeScreen, AnsiScreenSink& sink) {
  // Text gathered so far belongs under the erase; flushed later, it would be drawn over the
  // cleared places.
  FlushRun(sink);
  const std::uint8_t attribute = ErasedAttribute(pen_);
  // `to` is the column after the last one cleared, and an empty range makes no call.
  auto clearLine = [&](int line, int from, int to) {
    if (to > from) sink.ClearRun(line, from, to - from, attribute);
  };
  switch (mode) {
    case 0:
      clearLine(line_, column_, columns_);
      if (wholeScreen)
        for (int line = line_ + 1; line < lines_; ++line) clearLine(line, 0, columns_);
      break;
    case 1:
      if (wholeScreen)
        for (int line = 0; line < line_; ++line) clearLine(line, 0, columns_);
      // The cursor's own place is cleared too: at column 5, six places go.
      clearLine(line_, 0, column_ + 1);
      break;
    case 2:
      if (wholeScreen) {
        for (int line = 0; line < lines_; ++line) clearLine(line, 0, columns_);
      } else {
        clearLine(line_, 0, columns_);
      }
      break;
    default:
      break;
  }
}

void AnsiScreen::SelectGraphics() {
  // ESC[m without parameters is a full reset.
  if (parameterCount_ == 0) pen_ = AnsiPen{};
  // The index also jumps over the arguments of 38 and 48: in "38;5;1" the 5 and the 1 are skipped,
  // so the 1 does not turn bold on.
  for (int i = 0; i < parameterCount_; ++i) {
    // An empty parameter counts as 0, so ESC[;1m resets the pen and then sets bold.
    const int value = std::max(parameters_[i], 0);
    if (value >= 30 && value <= 37) {
      pen_.foreground = static_cast<std::uint8_t>(value - 30);
    } else if (value >= 40 && value <= 47) {
      pen_.background = static_cast<std::uint8_t>(value - 40);
    } else if (value >= 90 && value <= 97) {
      // The bright colours start at 8: 91 gives 9, bright red.
      pen_.foreground = static_cast<std::uint8_t>(value - 90 + 8);
    } else if (value >= 100 && value <= 107) {
      pen_.background = static_cast<std::uint8_t>(value - 100 + 8);
    } else if (value == 38 || value == 48) {
      // A colour of the 256 or of red, green and blue: beyond a PC's sixteen, left as it was.
      if (i + 1 < parameterCount_)
        i += parameters_[i + 1] == 5 ? 2 : parameters_[i + 1] == 2 ? 4 : 1;
    } else {
      switch (value) {
        case 0:
          pen_ = AnsiPen{};
          break;
        case 1:
          pen_.bold = true;
          break;
        case 22:
          pen_.bold = false;
          break;
        case 5:
          pen_.blink = true;
          break;
        case 25:
          pen_.blink = false;
          break;
        case 7:
          pen_.reverse = true;
          break;
        case 27:
          pen_.reverse = false;
          break;
        case 39:
          pen_.foreground = AnsiPen{}.foreground;
          break;
        case 49:
          pen_.background = AnsiPen{}.background;
          break;
        default:
          break;  // underline, italics and the like: a PC screen has none
      }
    }
  }
}

void AnsiScreen::FlushRun(AnsiScreenSink& sink) {
  if (run_.empty()) return;
  // Drawn at the run's own start, since the cursor has moved on by now.
  sink.WriteRun(runLine_, runColumn_, reinterpret_cast<const unsigned char*>(run_.data()),
                run_.size(), runAttribute_);
  run_.clear();
}

}  // namespace kx::platform
