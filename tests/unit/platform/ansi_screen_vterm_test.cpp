// The ANSI interpreter beside a real terminal emulator (libvterm): the door's title, map, help
// page and status screen, and the edges of wrapping, scrolling and erasing, leave the same
// characters in the same places in the same colours on both.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <utility>

#include "platform/cp437.h"
#include "unit/platform/ansi_screen_grid.h"

namespace kx::testing {
namespace {

// A colour of libvterm's cell as a PC attribute's four bits, bright included.
std::uint8_t PcColour(const VTermColor& colour, std::uint8_t otherwise) {
  // A colour that is not a palette index, such as the terminal's default, has no number to
  // convert, so the caller's fallback stands in: At gives 7 for the foreground and 0 for the
  // background.
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return otherwise;
  std::uint8_t ansi = colour.indexed.idx & 0xF;
  // ANSI numbers keep red in bit 0 and blue in bit 2, a PC attribute the other way round; green
  // and bright stay put. So ANSI 1 (red) becomes 4, and 12 (bright blue) becomes 9.
  return static_cast<std::uint8_t>((ansi & 0x8) | ((ansi & 0x1) << 2) | (ansi & 0x2) |
                                   ((ansi & 0x4) >> 2));
}

// Owns one libvterm terminal of the grid's size. Feed it bytes first, then read places and cursor,
// both counted from 0.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(AnsiGrid::kLines, AnsiGrid::kColumns)) {
    // Feed hands over UTF-8, so the terminal must decode it as such.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm wants the screen reset before its first use.
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to the terminal and goes with it, so it is not freed separately.
  ~Emulator() { vterm_free(vt_); }
  // A copy would free the same terminal twice.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& cp437) {
    std::string utf8;
    for (char byte : cp437) {
      // Three bytes hold any code page 437 character in UTF-8; there is no terminator, so the
      // returned length counts.
      char encoded[3];
      utf8.append(encoded, platform::Cp437ToUtf8(static_cast<unsigned char>(byte), encoded));
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
    vterm_screen_flush_damage(screen_);
  }

  // The place as a console would show it: its character in code page 437 and its colours, bold
  // brightening the foreground and reverse swapping the two.
  AnsiCell At(int line, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{line, column}, &cell);
    AnsiCell shown;
    // Stays '?' when the terminal shows a character that code page 437 lacks.
    unsigned char byte = '?';
    // A place never written, or erased, holds no character and counts as a space.
    if (cell.chars[0] == 0) {
      byte = ' ';
    } else {
      for (int b = 0; b < 256; ++b)
        if (platform::Cp437ToUnicode(static_cast<unsigned char>(b)) == cell.chars[0]) {
          byte = static_cast<unsigned char>(b);
          break;
        }
    }
    shown.character = byte;
    std::uint8_t foreground = PcColour(cell.fg, 7);
    // Bold must come before the swap, so that the brightness moves with the foreground. Bold
    // reverse cyan on magenta: 3 becomes 0xB, the background is 5, and the swap gives attribute
    // 0xB5.
    if (cell.attrs.bold) foreground |= 0x8;
    std::uint8_t background = PcColour(cell.bg, 0);
    if (cell.attrs.reverse) std::swap(foreground, background);
    shown.attribute = static_cast<std::uint8_t>(foreground | (background << 4));
    return shown;
  }

  void Cursor(int& line, int& column) const {
    VTermPos place;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &place);
    line = place.row;
    column = place.col;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// Every place alike: the same character, and the same colours (of a blank, its background).
void ExpectSameScreen(const std::string& name, const std::string& bytes) {
  Emulator emulator;
  emulator.Feed(bytes);
  AnsiGrid grid = Interpreted(bytes);
  int differences = 0;
  for (int line = 0; line < AnsiGrid::kLines; ++line)
    for (int column = 0; column < AnsiGrid::kColumns; ++column) {
      AnsiCell want = emulator.At(line, column);
      AnsiCell got = grid.At(line, column);
      bool blank = want.character == ' ';
      // A blank shows no foreground, so 0x07 and 0x0F count as equal there, but 0x17 differs.
      std::uint8_t mask = blank ? 0xF0 : 0xFF;
      if (want.character != got.character || (want.attribute & mask) != (got.attribute & mask)) {
        // All differences are counted, but only the first ten are printed.
        if (++differences <= 10)
          ADD_FAILURE() << name << ": line " << line << ", column " << column << ": terminal '"
                        << want.character << "' " << std::hex << int(want.attribute)
                        << ", interpreter '" << got.character << "' " << int(got.attribute);
      }
    }
  EXPECT_EQ(differences, 0) << name << "\n" << grid.Line(0);
  int line = -1, column = -1;
  emulator.Cursor(line, column);
  EXPECT_EQ(grid.cursorLine, line) << name;
  EXPECT_EQ(grid.cursorColumn, column) << name;
}

TEST(AnsiScreenBesideATerminal, TheDoorsScreensLookTheSame) {
  for (const DoorScreen& screen : DoorScreens()) {
    // Two empty screens would agree and prove nothing.
    ASSERT_GT(screen.bytes.size(), 100u) << screen.name;
    ExpectSameScreen(screen.name, screen.bytes);
  }
}

TEST(AnsiScreenBesideATerminal, WrappingScrollingAndErasingLookTheSame) {
  const std::string line80(80, 'x');
  // Some literals are split after \x1b because a hex escape would swallow a following digit such
  // as 7.
  const std::pair<const char*, std::string> cases[] = {
      {"a full line then CR LF", line80 + "\r\nnext"},
      {"a full line then more text", line80 + "wrapped"},
      {"a full last line then LF", "\x1b[25;1H" + line80 + "\nX"},
      {"a full last line then text", "\x1b[25;1H" + line80 + "Y"},
      {"a full line then backspace", line80 + "\bZ"},
      {"scrolling in colour", "\x1b[44m\x1b[25;1Hbottom\n\r\n\rtop"},
      {"many lines scroll",
       [] {
         std::string text;
         for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n\r";
         return text;
       }()},
      {"erases in colour", "\x1b[1;1H" + line80 + line80 + line80 +
                               "\x1b[2;10H\x1b[1;31;42m\x1b[K\x1b[1;5H\x1b[1K\x1b[3;40H\x1b[J"},
      {"erase above", line80 + line80 + "\x1b[2;40H\x1b[1J"},
      {"clear in colour", "abc\x1b[0;45m\x1b[2Jdef"},
      {"defaults and clamps", "\x1b[;5Ha\x1b[99;99Hb\x1b[Hc\x1b[5A\x1b[3Bd\x1b[10Ce\x1b[2Df"},
      {"tabs and controls", "a\tb\tc\x07\x01\x7f" + std::string(76, '.') + "\tq"},
      {"attributes",
       "\x1b[1;7;36;45mrev\x1b[27mbold\x1b[22;37mn\x1b[5;7;43mblink\x1b[0m"
       "\x1b[31;1mr\x1b[39mdef\x1b[33;49mY\x1b[mZ\x1b[91;104mB"},
      {"save and restore",
       "\x1b[5;5Hab\x1b"
       "7\x1b[10;10Hcd\x1b"
       "8ef"},
      {"sequences it ignores", "a\x1b[?25lb\x1b[6nc\x1b[>1;2md\x1b(Be"},
      {"code page 437", "\xC9\xCD\xBB\xB0\xB1\xB2\xDB\x80\x9B\xE0\xFE"},
  };
  // Each case starts on a new emulator and grid, so no colour or cursor position carries over.
  for (const auto& [name, bytes] : cases) ExpectSameScreen(name, bytes);
}

}  // namespace
}  // namespace kx::testing
