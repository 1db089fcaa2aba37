// For the tests of the ANSI interpreter: a screen of cells kept from its operations, and the
// door's own screens (title, map, help page, sysop's status screen) as the game sends them, so
// the interpreter's screen can be set beside a terminal emulator's or a console's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/ansi_screen.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/status_screen.h"
#include "ui/map.h"
#include "ui/menu.h"
#include "ui/title.h"

namespace kx::testing {

struct AnsiCell {
  unsigned char character = ' ';  // code page 437
  std::uint8_t attribute = 0x07;
};

// 25 lines of 80 places, as a PC's screen and the Linux tests' terminal.
class AnsiGrid : public platform::AnsiScreenSink {
 public:
  static constexpr int kLines = 25;
  static constexpr int kColumns = 80;

  AnsiGrid() : cells_(kLines, std::vector<AnsiCell>(kColumns)) {}

  void WriteRun(int line, int column, const unsigned char* cp437, std::size_t length,
                std::uint8_t attribute) override {
    for (std::size_t i = 0; i < length; ++i) cells_[line][column + i] = {cp437[i], attribute};
  }
  void ClearRun(int line, int column, int length, std::uint8_t attribute) override {
    for (int i = 0; i < length; ++i) cells_[line][column + i] = {' ', attribute};
  }
  void ScrollUp(std::uint8_t attribute) override {
    cells_.erase(cells_.begin());
    cells_.push_back(std::vector<AnsiCell>(kColumns, AnsiCell{' ', attribute}));
    ++scrolls;
  }
  void PlaceCursor(int line, int column, std::uint8_t) override {
    cursorLine = line;
    cursorColumn = column;
  }

  // Lines and columns from 0.
  const AnsiCell& At(int line, int column) const { return cells_[line][column]; }
  std::string Line(int line) const {
    std::string text;
    for (const AnsiCell& cell : cells_[line]) text += static_cast<char>(cell.character);
    return text;
  }

  int cursorLine = 0;
  int cursorColumn = 0;
  int scrolls = 0;

 private:
  std::vector<std::vector<AnsiCell>> cells_;
};

// A screen fed all at once through a fresh interpreter.
inline AnsiGrid Interpreted(const std::string& bytes) {
  AnsiGrid grid;
  platform::AnsiScreen screen(AnsiGrid::kLines, AnsiGrid::kColumns);
  screen.Feed(bytes.data(), bytes.size(), grid);
  return grid;
}

// Keys are there for the pauses to read, but the title's animation never sees one waiting.
class PausedKeysConsole : public FakeConsole {
 public:
  bool KeyWaiting() override { return false; }
};

struct DoorScreen {
  std::string name;
  std::string bytes;  // everything sent up to the moment the screen is looked at
};

// The door's screens as an ANSI caller at the console is sent them, each cut where the screen
// is looked at: before the clearing that follows it.
inline std::vector<DoorScreen> DoorScreens() {
  std::vector<DoorScreen> screens;
  auto cutBeforeLastClear = [](const std::string& output) {
    std::size_t end = output.rfind("\x1b[2J");
    std::size_t reset = output.rfind("\x1b[0m\x1b[2J");
    if (reset != std::string::npos && reset + 4 == end) end = reset;
    return end == std::string::npos || end == 0 ? output : output.substr(0, end);
  };
  {
    FakePlatform fake;
    PausedKeysConsole console;
    platform::Sys().console = &console;
    callerInfo.ansi = true;
    console.Type(" ");
    TitleScreen();
    screens.push_back({"title", cutBeforeLastClear(console.output)});
  }
  {
    FakePlatform fake;
    callerInfo.ansi = true;
    for (auto& row : game.board)
      for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
    currentPlayer = 1;
    game.board[0][0] = {0, 0};
    game.board[2][3] = {CELL_WALL, kNoOwner};
    game.board[4][7] = {0, 1};
    game.board[6][12] = {CELL_EATING, 1};
    game.board[8][8] = {0, 2};
    ActionMarks[8][8] = CELL_RADIATED;
    game.board[14][40] = {0, 26};
    ShowMap();
    DrawCell(4, 7);
    screens.push_back({"map", fake.console.output});
  }
  {
    FakePlatform fake;
    callerInfo.ansi = true;
    fake.console.Type(" ");
    ShowQuickHelp();
    screens.push_back({"help", fake.console.output});
  }
  {
    FakePlatform fake;
    callerInfo.remote = true;
    callerInfo.portNumber = 2;
    std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "GUEST USER");
    std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "COM2");
    callerInfo.baudRate = 9600;
    std::snprintf(doorConfig.bbsName, sizeof doorConfig.bbsName, "The Germ Lab BBS 123");
    std::snprintf(doorConfig.sysopName, sizeof doorConfig.sysopName, "Ann Sysope");
    runState.startTime = TimeOfDay{5, 14, 0, 0};
    runState.secondsAllowed = 900;
    runState.runStart = fake.clock.CalendarSeconds();
    DrawSysopScreen();
    ShowActivity("Displaying Map", "Door time warning!");
    screens.push_back({"status", fake.console.output});
  }
  return screens;
}

}  // namespace kx::testing
