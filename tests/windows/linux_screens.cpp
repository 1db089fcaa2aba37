// Plays the Linux program as a sysop at a terminal (a pseudo-terminal of 80 by 25 rendered by
// libvterm) and dumps the terminal's screen once the title, the map and the first help page
// stand on it, in the form of kultivax_console_screens' dump of a Windows console.
// Usage: linux_screens <kultivax> <game directory> <dump file>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "support/pty_session.h"
#include "windows/screen_dump.h"

namespace {

using kx::screen_dump::Screen;
using kx::screen_dump::Step;

constexpr int kLines = kx::screen_dump::kLines;
constexpr int kColumns = kx::screen_dump::kColumns;
constexpr int kWaitMs = 10000;  // for one screen; reached only when something is broken
constexpr int kPollMs = 50;
constexpr int kSettleMs = 200;  // for anything the door sends after a screen's last text
// Read for: waiting for it reads whatever the door sends for the time given.
constexpr const char* kNeverSent = "\x1b[?kultivax-never-sent";

// A colour of libvterm's cell as a PC attribute's four bits (blue 1, green 2, red 4, bright 8):
// its palette index in ANSI's order (red 1, green 2, blue 4) with the red and blue bits swapped.
std::uint8_t PcColour(const VTermColor& colour, std::uint8_t otherwise) {
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return otherwise;
  std::uint8_t ansi = colour.indexed.idx & 0xF;
  return static_cast<std::uint8_t>((ansi & 0xA) | ((ansi & 0x1) << 2) | ((ansi & 0x4) >> 2));
}

// The attribute a console would give the cell: the default colours light grey on black, bold
// brightening the foreground, reverse swapping the two.
unsigned ShownAttribute(const VTermScreenCell& cell) {
  std::uint8_t foreground = PcColour(cell.fg, 7);
  if (cell.attrs.bold) foreground |= 0x8;
  std::uint8_t background = PcColour(cell.bg, 0);
  if (cell.attrs.reverse) std::swap(foreground, background);
  return foreground | (background << 4);
}

// libvterm's screen and cursor in the dump's form.
Screen Shown(VTerm* vt) {
  Screen shown;
  for (int line = 0; line < kLines; ++line)
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{line, column}, &cell);
      shown.cells[line * kColumns + column] = {
          cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), ShownAttribute(cell)};
    }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  shown.cursorLine = cursor.row;
  shown.cursorColumn = cursor.col;
  return shown;
}

// The door's bytes, code page 437, rendered as a terminal in UTF-8 shows them.
void Render(VTerm* vt, const std::string& cp437) {
  std::string utf8;
  for (char byte : cp437) {
    char encoded[3];
    utf8.append(encoded, kx::platform::Cp437ToUtf8(static_cast<unsigned char>(byte), encoded));
  }
  vterm_input_write(vt, utf8.data(), utf8.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt));
}

// Renders what the door sends, a short wait for its output between looks at the screen, until
// `shownLast` stands on the screen (its colours may change inside it, so the bytes are not
// searched), then what follows at once; false when the time ran out.
bool WaitForScreen(kx::testing::PtySession& door, VTerm* vt, const char* shownLast) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  std::size_t rendered = door.Output().size();
  auto renderNew = [&] {
    Render(vt, door.Output().substr(rendered));
    rendered = door.Output().size();
  };
  while (std::chrono::steady_clock::now() < deadline) {
    door.ReadUntil(kNeverSent, kPollMs);
    renderNew();
    if (kx::screen_dump::Text(Shown(vt)).find(shownLast) != std::string::npos) {
      door.ReadUntil(kNeverSent, kSettleMs);
      renderNew();
      return true;
    }
  }
  return false;
}

int Play(kx::testing::PtySession& door, VTerm* vt, std::FILE* dump) {
  for (const Step& step : kx::screen_dump::kSteps) {
    if (!door.Send(step.keys)) {
      std::fprintf(dump, "failed: the keys for the %s could not be typed\n", step.name);
      return 1;
    }
    if (!WaitForScreen(door, vt, step.shownLast)) {
      std::fprintf(dump, "failed: no %s screen on the terminal\n", step.name);
      kx::screen_dump::Write(dump, "as it stood", Shown(vt));
      return 1;
    }
    kx::screen_dump::Write(dump, step.name, Shown(vt));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: linux_screens <kultivax> <game directory> <dump>\n");
    return 2;
  }
  std::FILE* dump = std::fopen(argv[3], "wb");
  if (dump == nullptr) return 1;
  VTerm* vt = vterm_new(kLines, kColumns);
  vterm_set_utf8(vt, 1);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  int result = 1;
  {
    kx::testing::PtySession door;  // ends the door when it goes
    if (door.Start(argv[1], {"/SYSOP"}, argv[2]))
      result = Play(door, vt, dump);
    else
      std::fprintf(dump, "failed: no pseudo-terminal for the door\n");
  }
  vterm_free(vt);
  return std::fclose(dump) == 0 ? result : 1;
}
