// The sysop's keys at a Windows console: key events put into the console's own input buffer, as
// the keyboard gives them, read back by the door as its status screen reads them. Alt and a
// letter come as 0 and the letter's scan code, as DOS gave them; AltGr (right Alt with Ctrl)
// types its character; the arrows and F1 are extended keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/services.h"
#include "support/fake_platform.h"
#include "terminal/sysop_keys.h"

namespace kx::testing {
namespace {

INPUT_RECORD KeyEvent(bool down, WORD virtualKey, WORD scanCode, wchar_t ch, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scanCode;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return record;
}

// One key pressed and let go with `state` held, the held keys' own events around it as the
// console reports them (they make no key of their own).
void Press(std::vector<INPUT_RECORD>& events, WORD virtualKey, WORD scanCode, wchar_t ch,
           DWORD state) {
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
    events.push_back(KeyEvent(true, VK_MENU, 0x38, 0, state));
  events.push_back(KeyEvent(true, virtualKey, scanCode, ch, state));
  events.push_back(KeyEvent(false, virtualKey, scanCode, ch, state));
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
    events.push_back(KeyEvent(false, VK_MENU, 0x38, 0, 0));
}

TEST(WindowsConsoleKeys, AltChordsArrowsAndF1ComeAsTheSysopsKeys) {
  if (GetConsoleWindow() == nullptr) AllocConsole();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(in, &mode)) GTEST_SKIP() << "standard input is no console";
  ASSERT_TRUE(FlushConsoleInputBuffer(in));

  struct Case {
    const char* what;
    WORD virtualKey;
    WORD scanCode;
    wchar_t ch;
    DWORD state;
    SysopKey key;
    unsigned char typed;
  };
  constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  const Case cases[] = {
      {"Alt-H", 'H', 0x23, L'h', LEFT_ALT_PRESSED, SysopKey::kHangUp, 0},
      {"Alt-L", 'L', 0x26, L'l', LEFT_ALT_PRESSED, SysopKey::kLockOut, 0},
      {"Alt-C with the right Alt", 'C', 0x2E, L'c', RIGHT_ALT_PRESSED, SysopKey::kChat, 0},
      {"Alt-H with Caps Lock on", 'H', 0x23, L'H', LEFT_ALT_PRESSED | CAPSLOCK_ON,
       SysopKey::kHangUp, 0},
      {"AltGr-Q types @", 'Q', 0x10, L'@', kAltGr, SysopKey::kNone, '@'},
      {"up arrow", VK_UP, 0x48, 0, ENHANCED_KEY, SysopKey::kMoreTime, 0},
      {"down arrow", VK_DOWN, 0x50, 0, ENHANCED_KEY, SysopKey::kLessTime, 0},
      {"F1", VK_F1, 0x3B, 0, 0, SysopKey::kShowKeys, 0},
      {"h alone", 'H', 0x23, L'h', 0, SysopKey::kNone, 'h'},
      {"ESC", VK_ESCAPE, 0x01, 0x1B, 0, SysopKey::kTerminate, 0},
  };
  std::vector<INPUT_RECORD> events;
  events.push_back(KeyEvent(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED));  // no key of its own
  for (const Case& c : cases) Press(events, c.virtualKey, c.scanCode, c.ch, c.state);
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()), &written));
  ASSERT_EQ(written, events.size());

  FakePlatform fake;  // the rest of the machine
  platform::WindowsConsole console(false);
  platform::Sys().console = &console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(console.KeyWaiting());  // else the read would wait for ever
    SysopKeyPress press = ReadSysopKey();
    EXPECT_EQ(press.key, c.key);
    EXPECT_EQ(press.typed, c.typed);
  }
  EXPECT_FALSE(console.KeyWaiting());
}

}  // namespace
}  // namespace kx::testing
