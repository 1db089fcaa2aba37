// The board at the menu prompt following another node's saves, for a remote caller on the fake
// line: the squares and counts that changed redrawn in place and nothing else, the line of what
// happened, the cursor back after the prompt, nothing drawn while he types an answer, a key
// cutting a redraw short, a caller without ANSI told in words, and a lone run and the time-out
// exactly as before.
#include "ui/live_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "game/database.h"
#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"
#include "support/screen_grid.h"
#include "terminal/serial.h"
#include "ui/menu.h"

namespace kx::testing {
namespace {

constexpr std::int16_t kAda = 0;  // A, on another node
constexpr std::int16_t kBob = 1;  // B, the caller

PlayerRecord Player(const char* name, std::int16_t onboard, std::int16_t reserve) {
  PlayerRecord p{};
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.lastPlayed, sizeof p.lastPlayed, "07-Mar-1991");
  p.onboard = onboard;
  p.reserve = reserve;
  p.total = static_cast<std::int16_t>(onboard + reserve);
  return p;
}

// Ada deposits on Bob's germ at (5, 12): hers eats his.
void AdaTakesFiveTwelve(GameState& other) {
  other.board[5][12] = BoardCell{CELL_EATING, kAda};
  other.players[kAda].reserve--;
  other.players[kAda].onboard++;
  other.players[kBob].onboard--;
  other.players[kBob].total--;
}

// Bob, a remote caller, plays a saved game with Ada: his germs stand at (5, 12) and (7, 20).
class LiveGame {
 public:
  explicit LiveGame(bool ansi = true, bool watch = true) {
    fake.files.renameWatchWorks = watch;
    for (auto& row : game.board)
      for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
    game.board[9][9] = {CELL_WALL, kNoOwner};
    game.board[5][12] = {0, kBob};
    game.board[7][20] = {0, kBob};
    game.board[2][2] = {0, kAda};
    game.header.gameNumber = 1;
    game.header.turn = 3;
    game.header.playerCount = 2;
    game.players[kAda] = Player("Ada", 1, 5);
    game.players[kBob] = Player("Bob", 2, 5);
    doorConfig.options = OPT_FEED | OPT_VACCINE | OPT_RADIATE;
    fake.WriteFile(kDatabaseFile, DatabaseBytes(game));
    DBread();
    currentPlayer = kBob;
    std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "Bob");
    callerInfo.ansi = ansi;
    callerInfo.remote = true;
    callerInfo.portNumber = 1;
    callerInfo.baudRate = 19200;
    runState.runStart = fake.clock.CalendarSeconds();
    runState.secondsAllowed = 3600;
    SerialOpen(1, 128, 256, 0, 0);
  }

  // Another node changes the saved game in the middle of the tick `tick` of the test.
  void OtherNodeAt(std::int64_t tick, std::function<void(GameState&)> change) {
    fake.clock.duringTick.push_back([this, tick, change](std::int64_t now) {
      if (now != tick) return;
      before_[tick] = Output();
      std::string stored = fake.ReadFile(kDatabaseFile);
      std::uint8_t bytes[kDatabaseSize];
      std::memcpy(bytes, stored.data(), kDatabaseSize);
      GameState other{};
      DecodeGame(bytes, other);
      change(other);
      fake.files.OtherNodeSaved(kDatabaseFile, DatabaseBytes(other));
    });
  }
  // The caller types `keys` in the middle of the tick `tick`; what his screen showed just before
  // is kept in ScreenBefore.
  void TypeAt(std::int64_t tick, const std::string& keys) {
    fake.clock.duringTick.push_back([this, tick, keys](std::int64_t now) {
      if (now != tick) return;
      before_[tick] = Output();
      fake.serial.PeerTypes(keys);
    });
  }
  std::string OutputBefore(std::int64_t tick) { return before_[tick]; }

  // Runs the menu until the caller quits or his keys run out (the line's time-out).
  void Play() {
    ExitStatusOf([] { UserMenu(); });
  }
  std::string Output() const { return fake.serial.sent + fake.serial.queued; }

  FakePlatform fake;

 private:
  std::map<std::int64_t, std::string> before_;
};

ScreenGrid ScreenOf(const std::string& bytes) {
  ScreenGrid screen;
  screen.Feed(bytes);
  return screen;
}

TEST(LiveBoard, AnotherNodesTakeIsRedrawnInPlaceAndTold) {
  LiveGame g;
  g.OtherNodeAt(100, AdaTakesFiveTwelve);
  g.TypeAt(300, "QY");
  g.Play();
  const std::string atPrompt = g.OutputBefore(100);
  const std::string watched = g.OutputBefore(300);
  ScreenGrid screen = ScreenOf(watched);
  // Row 5 is on the map's cyan grid: the square shows in its colours.
  EXPECT_EQ(screen.Char(9, 17), 'A');
  EXPECT_EQ(screen.At(9, 17).foreground, 36);
  EXPECT_EQ(screen.Char(11, 25), 'B');
  EXPECT_EQ(screen.Line(20), " Ada took your germ at [5,12]");
  EXPECT_EQ(screen.Text(8, 59, 11), "Onboard: 1 ");
  EXPECT_EQ(screen.Text(9, 59, 10), "Reserve: 5");
  EXPECT_EQ(screen.Line(22), "Enter option? (CDFHMQRSVW!?)");
  EXPECT_EQ(screen.cursorLine, 22);
  EXPECT_EQ(screen.cursorColumn, 30);
  // Only what changed was sent: one square, one count and the line.
  const std::string redraw = watched.substr(atPrompt.size());
  EXPECT_LT(redraw.size(), 130u) << redraw;
  EXPECT_EQ(redraw.find("Reserve"), std::string::npos);
  EXPECT_EQ(redraw.find("Germ Information"), std::string::npos);
  // The line goes at his next command.
  EXPECT_EQ(ScreenOf(g.Output()).Line(20), "");
}

TEST(LiveBoard, AChangeOfEverySquareRedrawsTheRowsAndTheDayIsTold) {
  LiveGame g;
  g.OtherNodeAt(100, [](GameState& other) {
    other.header.turn++;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        if (!(other.board[r][c].flags & CELL_WALL)) other.board[r][c].owner = kAda;
  });
  g.TypeAt(300, "QY");
  g.Play();
  const std::string atPrompt = g.OutputBefore(100);
  const std::string watched = g.OutputBefore(300);
  ScreenGrid screen = ScreenOf(watched);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (r != 9 || c != 9) {
        ASSERT_EQ(screen.Char(r + 4, c + 5), 'A') << r << "," << c;
      }
  EXPECT_EQ(screen.Line(20), " The day has turned");
  // Row by row: one move to each row, none between the squares of a row.
  const std::string redraw = watched.substr(atPrompt.size());
  EXPECT_LE(redraw.size(), 15u * 8 + 3300u);
  EXPECT_EQ(redraw.find("\x1b[C"), std::string::npos);
}

TEST(LiveBoard, NothingIsDrawnWhileHeTypesAnAnswer) {
  LiveGame g;
  g.TypeAt(50, "D3");  // a deposit: its row answer half typed
  g.OtherNodeAt(100, AdaTakesFiveTwelve);
  g.TypeAt(300, "\r4\r");
  g.TypeAt(500, "QY");
  g.Play();
  const std::string typing = g.OutputBefore(300);
  EXPECT_EQ(ScreenOf(typing).Char(9, 17), 'B');
  EXPECT_EQ(typing.find("took your germ"), std::string::npos);
  ScreenGrid back = ScreenOf(g.OutputBefore(500));
  EXPECT_EQ(back.Char(9, 17), 'A');
  EXPECT_EQ(back.Char(7, 9), 'B');  // his own deposit at (3, 4)
  EXPECT_EQ(back.Line(20), " Ada took your germ at [5,12]");
  EXPECT_EQ(back.cursorLine, 22);
}

TEST(LiveBoard, AKeyCutsARedrawShortAndTheRestFollowsAtThePrompt) {
  LiveGame g;
  callerInfo.baudRate = 2400;
  g.fake.serial.drainPerTick = 10;  // a slow line: the redraw leaves over many ticks
  g.OtherNodeAt(800, [](GameState& other) {
    for (int c = 0; c < kCols; ++c) other.board[12][c].owner = kAda;
  });
  g.TypeAt(803, " ");  // a key that is no command, while the squares go out
  g.TypeAt(1500, "QY");
  g.Play();
  const std::string cut = g.OutputBefore(803);
  ASSERT_GT(cut.size(), g.OutputBefore(800).size());
  ASSERT_NE(ScreenOf(cut).Text(16, 5, 41), std::string(41, 'A'));
  // From the key to the next prompt: at most the square on its way, the cursor back, the prompt.
  const std::string whole = g.OutputBefore(1500);
  const std::size_t prompt = whole.find("Enter option?", cut.size());
  ASSERT_NE(prompt, std::string::npos);
  const std::string afterKey = whole.substr(cut.size(), prompt - cut.size());
  EXPECT_LE(std::count(afterKey.begin(), afterKey.end(), 'A'), 1) << afterKey;
  EXPECT_EQ(ScreenOf(whole).Text(16, 5, 41), std::string(41, 'A'));
  EXPECT_EQ(ScreenOf(whole).cursorColumn, 30);
}

TEST(LiveBoard, ACallerWithoutAnsiIsToldBeforeHisNextPromptWithNoCursorMove) {
  LiveGame g(false);
  g.OtherNodeAt(100, AdaTakesFiveTwelve);
  g.TypeAt(300, "\r");
  g.TypeAt(500, "QY");
  g.Play();
  const std::string atPrompt = g.OutputBefore(300);
  EXPECT_EQ(atPrompt.find("took your germ"), std::string::npos);
  const std::string next = g.OutputBefore(500).substr(atPrompt.size());
  EXPECT_EQ(next.rfind("\n\rAda took your germ at [5,12]\n\r\x1b[23;H", 0), 0u) << next;
  // Told once.
  EXPECT_EQ(g.Output().find("took your germ", atPrompt.size() + 10), std::string::npos);
}

// What a lone caller's run sends, with the directory watched or not.
std::string LoneRun(bool watch) {
  LiveGame g(true, watch);
  g.TypeAt(50, "D3\r4\r");
  g.TypeAt(200, "C5\r12\r");
  g.TypeAt(350, "S");
  g.TypeAt(500, "QY");
  g.Play();
  EXPECT_EQ(g.fake.files.renameWatched.empty(), !watch);
  return g.Output();
}

TEST(LiveBoard, ALoneRunSendsTheSameBytesWithTheWatch) {
  const std::string unwatched = LoneRun(false);
  ASSERT_NE(unwatched.find("Return to BBS?"), std::string::npos);
  EXPECT_EQ(LoneRun(true), unwatched);
}

// The tick at which a caller who types nothing is timed out.
std::int64_t TimedOutAt(bool otherNodePlays) {
  LiveGame g;
  if (otherNodePlays) {
    g.OtherNodeAt(100, AdaTakesFiveTwelve);
    g.OtherNodeAt(1500, [](GameState& other) { other.board[7][20].owner = kAda; });
  }
  g.Play();
  EXPECT_NE(g.fake.ReadFile("KULVA.ERR").find("[INPT] Timeout!"), std::string::npos);
  EXPECT_EQ(g.Output().find("took your germ") != std::string::npos, otherNodePlays);
  return g.fake.clock.totalTicks;
}

TEST(LiveBoard, ARedrawIsNoKeyForTheTimeOut) {
  EXPECT_EQ(TimedOutAt(true), TimedOutAt(false));
}

}  // namespace
}  // namespace kx::testing
