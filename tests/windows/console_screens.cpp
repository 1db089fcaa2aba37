// Plays the real kultivax.exe at this program's own console (80 by 25) as a sysop would, typing
// into the console's input, and dumps the console's screen buffer, characters and colours, once
// the title, the map and the first help page stand on it: what every Windows console shows.
// Usage: kultivax_console_screens <kultivax.exe> <game directory> <dump file>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windows/screen_dump.h"

namespace {

using kx::screen_dump::Screen;
using kx::screen_dump::Step;

constexpr SHORT kLines = kx::screen_dump::kLines;
constexpr SHORT kColumns = kx::screen_dump::kColumns;
constexpr DWORD kWaitMs = 60000;  // for one screen; reached only when something is broken
constexpr DWORD kPollMs = 50;

HANDLE OpenConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherited, OPEN_EXISTING, 0, nullptr);
}

// The screen buffer made 80 by 25, its window the whole of it, blank, the cursor at its top left.
bool MakeScreen(HANDLE output) {
  SMALL_RECT small{0, 0, 0, 0};
  SetConsoleWindowInfo(output, TRUE, &small);
  if (!SetConsoleScreenBufferSize(output, COORD{kColumns, kLines})) return false;
  SMALL_RECT window{0, 0, kColumns - 1, kLines - 1};
  if (!SetConsoleWindowInfo(output, TRUE, &window)) return false;
  DWORD done = 0;
  FillConsoleOutputCharacterW(output, L' ', kColumns * kLines, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(output, 0x07, kColumns * kLines, COORD{0, 0}, &done);
  SetConsoleTextAttribute(output, 0x07);
  return SetConsoleCursorPosition(output, COORD{0, 0}) != 0;
}

bool ReadScreen(HANDLE output, Screen& screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kLines - 1)};
  std::vector<CHAR_INFO> cells(kLines * kColumns);
  if (!ReadConsoleOutputW(output, cells.data(), COORD{kColumns, kLines}, COORD{0, 0}, &region))
    return false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    wchar_t character = cells[i].Char.UnicodeChar;
    screen.cells[i] = {character == 0 ? U' ' : static_cast<char32_t>(character),
                       cells[i].Attributes & 0xFFu};
  }
  screen.cursorLine = info.dwCursorPosition.Y - info.srWindow.Top;
  screen.cursorColumn = info.dwCursorPosition.X - info.srWindow.Left;
  return true;
}

// Each character typed as a key going down and coming up, as a keyboard gives it.
bool Type(HANDLE input, const char* keys) {
  for (const char* typed = keys; *typed != 0; ++typed) {
    const wchar_t key = static_cast<unsigned char>(*typed);
    INPUT_RECORD events[2] = {};
    for (int i = 0; i < 2; ++i) {
      events[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = events[i].Event.KeyEvent;
      event.bKeyDown = i == 0;
      event.wRepeatCount = 1;
      SHORT scan = VkKeyScanW(key);
      event.wVirtualKeyCode = static_cast<WORD>(scan & 0xFF);
      event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(scan & 0xFF, MAPVK_VK_TO_VSC));
      event.uChar.UnicodeChar = key;
      event.dwControlKeyState = (scan & 0x100) ? SHIFT_PRESSED : 0;
    }
    DWORD written = 0;
    if (!WriteConsoleInputW(input, events, 2, &written) || written != 2) return false;
  }
  return true;
}

// Reads the screen again and again, a short sleep between reads, until `shownLast` stands on it
// and a second read finds it unchanged; false when the time ran out or the door ended.
bool WaitForScreen(HANDLE output, HANDLE door, const char* shownLast, Screen& screen) {
  const ULONGLONG deadline = GetTickCount64() + kWaitMs;
  Screen last;
  bool seen = false;
  while (GetTickCount64() < deadline) {
    if (!ReadScreen(output, screen)) return false;
    if (kx::screen_dump::Text(screen).find(shownLast) != std::string::npos) {
      if (seen && screen == last) return true;
      seen = true;
      last = screen;
    } else {
      seen = false;
    }
    if (WaitForSingleObject(door, kPollMs) == WAIT_OBJECT_0) return false;
  }
  return false;
}

// What went wrong goes in the dump file: standard error is the console being read.
int Fail(std::FILE* dump, const char* what, const Screen* screen = nullptr) {
  std::fprintf(dump, "failed: %s (error %lu)\n", what, GetLastError());
  if (screen != nullptr) kx::screen_dump::Write(dump, "as it stood", *screen);
  return 1;
}

// Plays the steps on a door already started; each screen dumped as it comes.
int PlaySteps(HANDLE input, HANDLE output, HANDLE door, std::FILE* dump) {
  for (const Step& step : kx::screen_dump::kSteps) {
    Screen screen;
    if (!Type(input, step.keys)) return Fail(dump, "the keys could not be typed");
    if (!WaitForScreen(output, door, step.shownLast, screen)) {
      std::fprintf(dump, "failed: no %s screen on the console\n", step.name);
      return Fail(dump, "the console shows this", &screen);
    }
    kx::screen_dump::Write(dump, step.name, screen);
  }
  return 0;
}

// Starts the door at this console and plays it; the door is ended whatever happened, as the
// dumps are all this run is for.
int PlayDoor(const wchar_t* program, const wchar_t* game, std::FILE* dump) {
  if (GetConsoleWindow() == nullptr) AllocConsole();
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE)
    return Fail(dump, "no console to play on");
  if (!MakeScreen(output)) return Fail(dump, "the console's screen could not be made 80 by 25");
  FlushConsoleInputBuffer(input);

  std::wstring command = L"\"" + std::wstring(program) + L"\" /SYSOP";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = output;
  PROCESS_INFORMATION door{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, game, &start,
                      &door))
    return Fail(dump, "kultivax.exe could not be started");
  int result = PlaySteps(input, output, door.hProcess, dump);
  TerminateProcess(door.hProcess, 0);
  WaitForSingleObject(door.hProcess, kWaitMs);
  CloseHandle(door.hThread);
  CloseHandle(door.hProcess);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: kultivax_console_screens <kultivax.exe> <game directory> <dump>\n");
    return 2;
  }
  std::FILE* dump = _wfopen(argv[3], L"wb");
  if (dump == nullptr) return 1;
  int result = PlayDoor(argv[1], argv[2], dump);
  return std::fclose(dump) == 0 ? result : 1;
}
