// The command loop and its board actions over small boards: the square prompt's replies, collect,
// deposit and move, spending feedings, vaccines and radiation units, the case-blind command keys,
// the quit confirmation, the time left and the refusal texts.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "bulletins/league_text.h"
#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/league_fixture.h"
#include "support/screen_grid.h"
#include "ui/league_screen.h"

namespace kx::testing {
namespace {

// Drives UserMenu and AskCell with scripted keys and checks both the bytes sent to the caller and
// the game state left behind. A test makes a MenuGame, changes the board or a player's record, and
// calls Play, which types the keys and tells whether the menu returned by itself. Keys are taken
// in order, so a script must answer each prompt and each pause, and "qy" at its end quits. Keys
// left over show that the menu asked less than expected; when they run out too early,
// ScriptConsole throws ProcessExit with this status. The league tests also need a LeagueOfTheGame,
// made after the MenuGame whose platform it writes to.
constexpr int kScriptEnded = 99;

// Ends the run, as a silent line would, once the scripted keys are used up: a menu that fails to
// quit ends the test instead of waiting for ever.
class ScriptConsole : public FakeConsole {
 public:
  // The check comes before the base class is asked, so an empty script ends the run at the first
  // key too many. Play then sees a status other than -1 and returns false.
  int ReadKey() override {
    if (keys.empty()) throw ProcessExit{kScriptEnded};
    return FakeConsole::ReadKey();
  }
};

// The search goes on one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The total is derived from the two counts, so a record starts out consistent: 2 on the board and
// 5 in reserve give 7. Two units of each supply let a test spend one and still tell "one less"
// from "none".
PlayerRecord Player(const char* name, std::int16_t onboard, std::int16_t reserve) {
  PlayerRecord p{};
  std::strcpy(p.name, name);
  std::strcpy(p.lastPlayed, "07-Mar-1991");
  p.onboard = onboard;
  p.reserve = reserve;
  p.total = static_cast<std::int16_t>(onboard + reserve);
  p.feedings = 2;
  p.vaccines = 2;
  p.radiation = 2;
  return p;
}

constexpr std::int16_t kEnemy = 0;   // A
constexpr std::int16_t kCaller = 1;  // B

// A board of empty squares and one wall at (9, 9); the caller is slot 1 (B) with 2 germs on the
// board and 5 in reserve, slot 0 (A) has 4 germs on the board; every option is on.
class MenuGame {
 public:
  // Sets the global state a run reads. The counts of germs on the board are set without placing
  // any germ, so a test puts the germs it needs on the squares itself and checks how the counts
  // move.
  MenuGame() {
    // The scripted console takes the place of the one FakePlatform set up, so this has to follow
    // the making of both members.
    platform::Sys().console = &console;
    for (auto& row : game.board)
      for (BoardCell& cell : row) cell = BoardCell{0, kNoOwner};
    game.board[9][9] = {CELL_WALL, kNoOwner};
    game.header.playerCount = 2;
    game.players[kEnemy] = Player("Ada", 4, 0);
    game.players[kCaller] = Player("Bob", 2, 5);
    currentPlayer = kCaller;
    // OPT_SHOWALL stays clear, so another player's eating germ would be shown as a capital.
    doorConfig.options = OPT_FEED | OPT_VACCINE | OPT_RADIATE;
    // The run starts now on the fake clock with an hour allowed, which keeps the time limit out of
    // these tests.
    runState.runStart = fake.clock.CalendarSeconds();
    runState.secondsAllowed = 3600;
  }

  // Runs the menu on the keys; true when it returned because the caller quit.
  bool Play(const std::string& keys) {
    console.Type(keys);
    // ExitStatusOf gives -1 when the menu returns without a ProcessExit; a script that ran dry
    // gives kScriptEnded instead.
    return ExitStatusOf([] { UserMenu(); }) == -1;
  }

  const std::string& Output() const { return console.output; }
  // A reference into the global game, so a change made through it before Play is what the menu
  // works on.
  PlayerRecord& Caller() { return game.players[kCaller]; }
  PlayerRecord& Enemy() { return game.players[kEnemy]; }

  // Declared before the console, so it is built first and destroyed last.
  FakePlatform fake;
  ScriptConsole console;
};

// A bare Enter or an ESC cancels, while a reply that gives no valid number asks again for the same
// half: "3\r41\r7\r" asks for the row once and for the column twice. Reading stops at the first
// character that is no digit, so "12abc" is row 12. A wall is refused after both answers and needs
// one more key for its pause.
TEST(AskCell, ReadsARowThenAColumn) {
  MenuGame g;
  struct Case {
    const char* name;
    std::string keys;
    bool named;
    // Compared only when `named` is true.
    int row, col;
    std::size_t rowPrompts, colPrompts;
  } cases[] = {
      {"empty row", "\r", false, 0, 0, 1, 0},
      {"ESC at the row", "\x1b\r", false, 0, 0, 1, 0},
      {"an arrow key", "\x1b[A\r", false, 0, 0, 1, 0},
      {"letters", "abc\r3\r7\r", true, 3, 7, 2, 1},
      {"blanks only", "   \r3\r7\r", true, 3, 7, 2, 1},
      {"row 15", "15\r3\r7\r", true, 3, 7, 2, 1},
      {"row -1", "-1\r14\r40\r", true, 14, 40, 2, 1},
      {"a sign alone", "-\r0\r0\r", true, 0, 0, 2, 1},
      {"a huge number", "99999999999999999999\r2\r2\r", true, 2, 2, 2, 1},
      {"column 41 asks the column again", "3\r41\r7\r", true, 3, 7, 1, 2},
      {"column -1", "3\r-1\r0\r", true, 3, 0, 1, 2},
      {"digits then letters", "12abc\r5\r", true, 12, 5, 1, 1},
      {"blanks and a sign before the number", " +4\r\t0\r", true, 4, 0, 1, 1},
      {"empty column", "3\r\r", false, 0, 0, 1, 1},
      {"ESC at the column", "3\r\x1b\r", false, 0, 0, 1, 1},
      // 70 blanks and "12": the reply is cut at 71 characters, so the row read is 1.
      {"a reply longer than its buffer", std::string(70, ' ') + "12\r5\r", true, 1, 5, 1, 1},
      {"a wall", "9\r9\r ", false, 0, 0, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One MenuGame serves all the cases, so the prompts of the case before must go or they would
    // be counted again.
    g.console.output.clear();
    g.console.Type(k.keys);
    // Starts outside the board, so that a value AskCell never wrote cannot pass for a right answer
    // such as 0.
    std::int16_t row = -7;
    std::int16_t col = -7;
    bool named = AskCell(row, col);
    EXPECT_EQ(named, k.named);
    if (k.named) {
      EXPECT_EQ(row, k.row);
      EXPECT_EQ(col, k.col);
    }
    // Matched with its cursor move and erase, which proves that a repeated question is put on the
    // same cleared line and not below the first.
    EXPECT_EQ(Count(g.Output(), "\x1b[23;1H\x1b[K\x1b[1;36mEnter ROW? (0..14) "), k.rowPrompts);
    EXPECT_EQ(Count(g.Output(), "\x1b[23;25H\x1b[K\x1b[1;35mEnter COLUMN? (0..40) "), k.colPrompts);
    EXPECT_EQ(Count(g.Output(), "You cannot use wall sectors!"),
              std::string(k.name) == "a wall" ? 1u : 0u);
    EXPECT_TRUE(g.console.keys.empty());
    // Drops leftovers after they were reported, so one failing case does not feed its keys to the
    // next.
    g.console.keys.clear();
  }
}

constexpr BoardCell kEmpty{0, kNoOwner};
// The flags combine with `|`: Mine(CELL_FED | CELL_EATING) is the caller's germ, fed and eating.
constexpr BoardCell Mine(std::uint16_t flags = 0) {
  return {flags, kCaller};
}
constexpr BoardCell Theirs(std::uint16_t flags = 0) {
  return {flags, kEnemy};
}

// Collect, deposit and move on the square (3, 7); the move's second half goes to (4, 8).
TEST(BoardActions, MoveGermsBetweenReserveAndBoard) {
  // A move is a collect followed by a deposit, and the first half stands when the second is
  // refused or cancelled: the germ is then in reserve, which goes from 5 to 6. Taking an enemy's
  // germ sets CELL_EATING on the new one; an eating germ can be neither collected nor moved.
  struct Case {
    const char* name;
    // The squares (3, 7) and (4, 8) before the run.
    BoardCell from, to;
    std::int16_t reserve;
    // Includes the key for the question or pause that a refusal brings, without which the "q" of
    // the closing "qy" would be used up there.
    std::string keys;
    BoardCell fromAfter, toAfter;
    // The enemy starts with 4 on the board, so 3 means that one germ was taken.
    std::int16_t reserveAfter, enemyOnboardAfter;
    const char* shown;     // a text the caller sees, or null
    const char* notShown;  // a text he must not see, or null
  };
  // clang-format off
  const Case cases[] = {
      {"deposit on an empty square", kEmpty, kEmpty, 5, "D3\r7\r",
       Mine(), kEmpty, 4, 4, "\x1b[22;30H<Deposit>", "\x1b[23;H\x1b[K "},
      {"deposit on the caller's own germ", Mine(), kEmpty, 5, "d3\r7\r ",
       Mine(), kEmpty, 5, 4, "\x1b[23;H\x1b[K And kill your own germ? \x1b[0;1m", nullptr},
      {"deposit on another player's germ", Theirs(CELL_FED), kEmpty, 5, "D3\r7\r",
       Mine(CELL_FED | CELL_EATING), kEmpty, 4, 3, nullptr, nullptr},
      {"deposit without reserves", kEmpty, kEmpty, 0, "D ",
       kEmpty, kEmpty, 0, 4, "\x1b[23;H\x1b[K No reserves! \x1b[0;1m", "Enter ROW?"},
      {"deposit on a wall", kEmpty, kEmpty, 5, "D9\r9\r ",
       kEmpty, kEmpty, 5, 4, "\x1b[23;H\x1b[K You cannot use wall sectors!\x1b[0;1m", nullptr},
      {"deposit cancelled", kEmpty, kEmpty, 5, "D3\r\r",
       kEmpty, kEmpty, 5, 4, nullptr, nullptr},
      {"collect of an empty square", kEmpty, kEmpty, 5, "C3\r7\r ",
       kEmpty, kEmpty, 5, 4, "\x1b[23;H\x1b[K No germ at [3,7]", nullptr},
      {"collect of another player's germ", Theirs(), kEmpty, 5, "c3\r7\r ",
       Theirs(), kEmpty, 5, 4, "\x1b[23;H\x1b[K Not your germ at [3,7]", nullptr},
      {"collect of an eating germ", Mine(CELL_EATING), kEmpty, 5, "C3\r7\r ",
       Mine(CELL_EATING), kEmpty, 5, 4, "\x1b[23;H\x1b[K Germ at [3,7] is eating!", nullptr},
      {"collect of the caller's own germ", Mine(CELL_VACCINATED), kEmpty, 5, "C3\r7\r",
       {CELL_VACCINATED, kNoOwner}, kEmpty, 6, 4, "\x1b[22;30H<Collect>", nullptr},
      {"move to an empty square", Mine(), kEmpty, 5, "M3\r7\r4\r8\r",
       kEmpty, Mine(), 5, 4, "\x1b[1;32m\x1b[22;36H<To>\x1b[0;1m  ", nullptr},
      {"move onto another player's germ", Mine(), Theirs(), 5, "m3\r7\r4\r8\r",
       kEmpty, Mine(CELL_EATING), 5, 3, nullptr, nullptr},
      {"move whose second half is refused", Mine(), Mine(), 5, "M3\r7\r4\r8\r ",
       kEmpty, Mine(), 6, 4, "And kill your own germ?", nullptr},
      {"move whose second half is cancelled", Mine(), kEmpty, 5, "M3\r7\r\x1b\r",
       kEmpty, kEmpty, 6, 4, "<To>", nullptr},
      {"move back onto the same square", Mine(), kEmpty, 5, "M3\r7\r3\r7\r",
       Mine(), kEmpty, 5, 4, nullptr, nullptr},
      {"move of an eating germ", Mine(CELL_EATING), kEmpty, 5, "M3\r7\r ",
       Mine(CELL_EATING), kEmpty, 5, 4, "is eating!", "<To>"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MenuGame g;
    // The whole record is made anew rather than its reserve changed, so that the total fits: a
    // reserve of 0 gives a total of 2.
    g.Caller() = Player("Bob", 2, k.reserve);
    game.board[3][7] = k.from;
    game.board[4][8] = k.to;
    std::int16_t total = g.Caller().total;

    // Asserted, because after a run that did not end by quitting the state below would say nothing
    // about the case.
    ASSERT_TRUE(g.Play(k.keys + "qy"));

    // Flags other than eating stay with the square when its germ changes: a fed enemy germ that is
    // taken leaves the square fed and eating, and a collected vaccinated germ leaves an empty
    // vaccinated square.
    EXPECT_EQ(game.board[3][7].flags, k.fromAfter.flags);
    EXPECT_EQ(game.board[3][7].owner, k.fromAfter.owner);
    EXPECT_EQ(game.board[4][8].flags, k.toAfter.flags);
    EXPECT_EQ(game.board[4][8].owner, k.toAfter.owner);
    EXPECT_EQ(game.board[9][9].flags, CELL_WALL);
    EXPECT_EQ(game.board[9][9].owner, kNoOwner);
    EXPECT_EQ(g.Caller().reserve, k.reserveAfter);
    // Germs shift between reserve and board and the caller's total holds. With a total of 7, a
    // deposit that leaves 4 in reserve must show 3 on the board.
    EXPECT_EQ(g.Caller().onboard, total - k.reserveAfter);
    EXPECT_EQ(g.Caller().total, total);
    EXPECT_EQ(g.Enemy().onboard, k.enemyOnboardAfter);
    // The enemy has no reserve, so his total equals his count on the board, and a germ taken from
    // him leaves both.
    EXPECT_EQ(g.Enemy().total, k.enemyOnboardAfter);
    if (k.shown) {
      EXPECT_NE(g.Output().find(k.shown), std::string::npos) << k.shown;
    }
    if (k.notShown) {
      EXPECT_EQ(g.Output().find(k.notShown), std::string::npos) << k.notShown;
    }
    // Moving germs marks no square; marks come from feeding, vaccinating and radiating.
    for (auto& row : ActionMarks)
      for (std::uint16_t mark : row) EXPECT_EQ(mark, 0);
    EXPECT_TRUE(g.console.keys.empty());
  }
}

TEST(BoardActions, ADepositIsRedrawnAtOnceAndEatingShowsInLowerCase) {
  MenuGame g;
  game.board[3][7] = Theirs();
  // The first deposit eats the enemy germ at (3, 7), the second goes to the empty (3, 8). A
  // deposit does not draw the map again, so the glyphs below can come only from the redraw of the
  // single squares over the opening map.
  ASSERT_TRUE(g.Play("D3\r7\rD3\r8\rqy"));
  ScreenGrid screen;
  screen.Feed(g.Output());
  EXPECT_EQ(screen.Char(7, 12), 'b');
  EXPECT_EQ(screen.Char(7, 13), 'B');
  EXPECT_FALSE(screen.At(7, 12).reverse);
}

// What sets one spending command apart from the other two, so that a single test can run them all
// through the same cases.
struct Supply {
  char key;
  std::uint16_t option;
  // A pointer to member, applied with `.*` to a record, picks the count this command spends.
  std::int16_t PlayerRecord::*counter;
  std::uint16_t flag;
  // Shown after the prompt as soon as the key is taken, even when the command is then refused.
  const char* tag;
  const char* noneLeft;
};

const Supply kSupplies[] = {
    {'F', OPT_FEED, &PlayerRecord::feedings, CELL_FED, "\x1b[22;30H<Feed>",
     "\x1b[23;H\x1b[K No food left! \x1b[0;1m"},
    {'V', OPT_VACCINE, &PlayerRecord::vaccines, CELL_VACCINATED, "\x1b[22;30H<Vaccine>",
     "\x1b[23;H\x1b[K No Vaccines left! \x1b[0;1m"},
    {'R', OPT_RADIATE, &PlayerRecord::radiation, CELL_RADIATED, "\x1b[22;30H<Radiate>",
     "\x1b[23;H\x1b[K No Radiation units left! \x1b[0;1m"},
};

// Feeding, vaccinating and radiating the square (3, 7).
TEST(BoardActions, SpendingFlagsASquareForTheNextMaintenance) {
  // The way a case ends decides all the checks after the run. kDisabled and kNoneLeft come before
  // the square is asked for, kWall and kCancelled after it.
  enum Outcome { kSpent, kDisabled, kNoneLeft, kWall, kCancelled };
  struct Case {
    const char* name;
    bool optionSet;
    std::int16_t units;
    BoardCell square;
    // Put in ActionMarks beforehand, to show that a new mark is added to the old ones and does not
    // replace them.
    std::uint16_t markBefore;
    // Empty when the option is disabled: that refusal waits for no key, while the one for lack of
    // units takes a space.
    std::string reply;  // the keys after the command key
    Outcome outcome;
    char glyph;  // of the square once spent
  };
  // clang-format off
  const Case cases[] = {
      {"on an empty square", true, 2, kEmpty, 0, "3\r7\r", kSpent, '.'},
      {"on another player's germ", true, 1, Theirs(), 0, "3\r7\r", kSpent, 'A'},
      {"on the caller's eating germ", true, 2, Mine(CELL_EATING), 0, "3\r7\r", kSpent, 'b'},
      {"on a square already flagged", true, 2, Mine(CELL_FED | CELL_VACCINATED | CELL_RADIATED),
       CELL_FED | CELL_VACCINATED | CELL_RADIATED, "3\r7\r", kSpent, 'B'},
      {"with the option bit clear", false, 2, kEmpty, 0, "", kDisabled, 0},
      {"with no units left", true, 0, kEmpty, 0, " ", kNoneLeft, 0},
      {"with a count below zero", true, -1, kEmpty, 0, " ", kNoneLeft, 0},
      {"on a wall", true, 2, kEmpty, 0, "9\r9\r ", kWall, 0},
      {"cancelled at the row", true, 2, kEmpty, 0, "\r", kCancelled, 0},
      {"cancelled at the column", true, 2, kEmpty, 0, "3\r\x1b\r", kCancelled, 0},
  };
  // clang-format on
  for (const Supply& supply : kSupplies) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << supply.key << " " << k.name);
      // A new game for each of the 3 * 10 combinations, so no count, flag or mark carries over.
      MenuGame g;
      callerInfo.ansi = true;
      // Clears this supply's bit alone and leaves the other two commands enabled.
      if (!k.optionSet)
        doorConfig.options = static_cast<std::uint16_t>(doorConfig.options & ~supply.option);
      g.Caller().*supply.counter = k.units;
      game.board[3][7] = k.square;
      ActionMarks[3][7] = k.markBefore;
      // A copy, taken after the units were set, to compare the untouched counts with.
      PlayerRecord before = g.Caller();

      ASSERT_TRUE(g.Play(supply.key + k.reply + "qy"));

      bool spent = k.outcome == kSpent;
      EXPECT_NE(g.Output().find(supply.tag), std::string::npos);
      // Taken once or not at all: 2 units become 1, and a count of -1 stays -1 instead of falling
      // further.
      EXPECT_EQ(g.Caller().*supply.counter, spent ? k.units - 1 : k.units);
      // The flag is or-ed in, so on a square that already has it the flags do not change although
      // a unit is spent.
      EXPECT_EQ(game.board[3][7].flags, spent ? k.square.flags | supply.flag : k.square.flags);
      EXPECT_EQ(game.board[3][7].owner, k.square.owner);
      // The mark gets the same bit as the square; it is what makes the square show reversed.
      EXPECT_EQ(ActionMarks[3][7], spent ? k.markBefore | supply.flag : k.markBefore);
      EXPECT_EQ(game.board[9][9].flags, CELL_WALL);
      EXPECT_EQ(ActionMarks[9][9], 0);
      // Only a case that passed both the option and the units gets to the row question.
      bool asked = k.outcome == kSpent || k.outcome == kWall || k.outcome == kCancelled;
      EXPECT_EQ(g.Output().find("Enter ROW?") != std::string::npos, asked);
      EXPECT_EQ(
          g.Output().find("That option has been disabled by your SysOp!\n\r") != std::string::npos,
          k.outcome == kDisabled);
      EXPECT_EQ(g.Output().find(supply.noneLeft) != std::string::npos, k.outcome == kNoneLeft);
      EXPECT_EQ(g.Output().find("You cannot use wall sectors!") != std::string::npos,
                k.outcome == kWall);
      // Only the spent counter moves.
      for (const Supply& other : kSupplies) {
        // Member pointers compare equal when they name the same field, which leaves out the supply
        // being spent.
        if (other.counter != supply.counter) {
          EXPECT_EQ(g.Caller().*other.counter, before.*other.counter);
        }
      }
      EXPECT_EQ(g.Caller().reserve, before.reserve);
      EXPECT_EQ(g.Caller().onboard, before.onboard);
      EXPECT_TRUE(g.console.keys.empty());

      if (spent) {
        // The square is redrawn in reverse video at once, before the next prompt.
        ScreenGrid screen;
        // Cuts the output where the last prompt begins, the one that "qy" answers. A redraw sent
        // after that prompt would be missing from the grid and fail the check.
        screen.Feed(g.Output().substr(0, g.Output().rfind("\x1b[23;H\x1b[K\x1b[22;H")));
        EXPECT_TRUE(screen.At(7, 12).reverse);
        EXPECT_EQ(screen.Char(7, 12), k.glyph);
      }
    }
  }
}

// Each key runs in a game of its own, as given and in upper case. The keys '!' and '?' have no
// upper case and simply run twice.
TEST(UserMenu, CommandKeysAreCaseBlind) {
  struct Case {
    char key;
    // A lone Enter cancels the square question, a space ends a pause, and 's' waits for nothing.
    const char* reply;
    const char* shown;
    // The opening map counts as one; 2 means that the command draws the whole screen again.
    std::size_t maps;
  } cases[] = {
      {'c', "\r", "\x1b[22;30H<Collect>", 1},
      {'d', "\r", "\x1b[22;30H<Deposit>", 1},
      {'f', "\r", "\x1b[22;30H<Feed>", 1},
      {'m', "\r", "\x1b[22;30H<Move>\x1b[1;34m<From>\x1b[0;1m", 1},
      {'r', "\r", "\x1b[22;30H<Radiate>", 1},
      {'v', "\r", "\x1b[22;30H<Vaccine>", 1},
      {'!', " ", "\x1b[22;30H<Time>", 1},
      {'h', " ", "How to grow germs\n\r", 2},
      {'s', "", "\x1b[22;30H", 2},
      {'w', " ", "   Germ   Player Name", 2},
      {'?', " ", "[C]ollect - Take germ from board.\n\r", 2},
  };
  for (const Case& k : cases) {
    for (char key : {k.key, static_cast<char>(std::toupper(k.key))}) {
      SCOPED_TRACE(std::string("key ") + key);
      MenuGame g;
      // Gives 'h' a text to show. Its line ends are CR LF in the file and reach the caller as LF
      // CR.
      g.fake.WriteFile("KULVA.HLP", "How to grow germs\r\n");
      ASSERT_TRUE(g.Play(key + std::string(k.reply) + "qy"));
      EXPECT_NE(g.Output().find(k.shown), std::string::npos);
      // The top left corner of the frame occurs once in each map, so counting it counts the maps.
      EXPECT_EQ(Count(g.Output(), "\xC9"), k.maps);
      // The panel is drawn with the first map and again after the command.
      EXPECT_EQ(Count(g.Output(), " Germ Information "), 2u);
      EXPECT_TRUE(g.console.keys.empty());
    }
  }
}

// Both Q and ESC ask the question, and both Y and ESC confirm it, so two ESCs in a row leave the
// menu. N, Enter and even another Q mean no: in "qqQy" the second q is the answer, and the Q after
// it asks again.
TEST(UserMenu, QuitNeedsConfirmation) {
  struct Case {
    const char* keys;
    std::size_t questions;
    // One for the opening, and one more for each cancelled quit or unknown key: "zqy" has 2
    // prompts but 1 question.
    std::size_t prompts;
  } cases[] = {
      {"qy", 1, 1},   {"QY", 1, 1},    {"q\x1b", 1, 1}, {"\x1bY", 1, 1}, {"\x1b\x1b", 1, 1},
      {"qnqy", 2, 2}, {"Q\rQy", 2, 2}, {"qqQy", 2, 2},  {"zqy", 1, 2},   {"\x1bn\x1by", 2, 2},
  };
  for (const Case& k : cases) {
    // PrintToString writes ESC and Enter in escaped form, so a failing case can be read in the
    // log.
    SCOPED_TRACE(::testing::PrintToString(std::string(k.keys)));
    MenuGame g;
    ASSERT_TRUE(g.Play(k.keys));
    EXPECT_EQ(Count(g.Output(), "\x1b[22;30H<Quit>\n\r\x1b[1m Return to BBS? (Yes,[No]) "),
              k.questions);
    EXPECT_EQ(
        Count(g.Output(), "\x1b[23;H\x1b[K\x1b[22;H\x1b[K\x1b[1;32mEnter option? (CDFHMQRSVW!?) "),
        k.prompts);
    // A cancelled quit or an unknown key brings the prompt back without a redraw.
    EXPECT_EQ(Count(g.Output(), " Germ Information "), 1u);
    EXPECT_EQ(Count(g.Output(), "\xC9"), 1u);
    EXPECT_TRUE(g.console.keys.empty());
  }
}

// Up, Right, PgDn, Insert and F10 at the console are 0 and the scan codes of H, M, Q, R and D:
// each is one key that no command takes, at the menu and at the quit question alike.
TEST(UserMenu, ExtendedKeysOfTheConsoleAreNoCommands) {
  MenuGame g;
  for (int scanCode : {0x48, 0x4D, 0x51, 0x52, 0x44}) g.console.TypeExtended(scanCode);
  g.console.Type("q");
  g.console.TypeExtended(0x15);  // Alt-Y at the quit question is no yes
  ASSERT_TRUE(g.Play("qy"));
  // One question from the "q" that Alt-Y declines and one from the closing "qy". Were PgDn taken
  // for Q there would be a third, and were Alt-Y a yes there would be only one.
  EXPECT_EQ(Count(g.Output(), "Return to BBS? (Yes,[No]) "), 2u);
  // Five prompts go to the extended keys, the sixth to the declined quit and the seventh to the
  // real one. A key read as two, the 0 and its scan code, would raise the count.
  EXPECT_EQ(Count(g.Output(), "Enter option? (CDFHMQRSVW!?) "), 7u);
  for (const char* shown : {"<Move>", "<Radiate>", "<Deposit>", "Kultivax Help"})
    EXPECT_EQ(g.Output().find(shown), std::string::npos) << shown;
  EXPECT_TRUE(g.console.keys.empty());
}

TEST(UserMenu, ShowsTheTimeLeftInMinutesAndSeconds) {
  MenuGame g;
  // 425 seconds are 7 * 60 + 5, shown as 07:05 with both parts padded to two digits.
  runState.secondsAllowed = 425;
  ASSERT_TRUE(g.Play("! qy"));
  EXPECT_NE(g.Output().find("<Time>   \x1b[1;35m Time left 07:05\x1b[0;1m"), std::string::npos);
}

TEST(UserMenu, OpensWithTheMapAndThePanelAndPromptsOnLine22) {
  MenuGame g;
  callerInfo.ansi = true;
  game.board[0][1] = Mine();
  ASSERT_TRUE(g.Play("qy"));
  ScreenGrid screen;
  screen.Feed(g.Output());
  EXPECT_EQ(screen.Char(4, 6), 'B');
  EXPECT_EQ(screen.Text(5, 53, 18), " Germ Information ");
  EXPECT_EQ(screen.Text(7, 54, 15), "Germ Symbol:  B");
  // The prompt and its closing blank take 29 columns, so the name of the command, placed at column
  // 30, follows it directly and stays while the question is on the line below.
  EXPECT_EQ(screen.Line(22), "Enter option? (CDFHMQRSVW!?) <Quit>");
  EXPECT_EQ(screen.Line(23), " Return to BBS? (Yes,[No])");
}

// Reasons 1 to 8 have texts of their own; 0, 9 and -2 stand for the numbers outside that range,
// which share one general text.
TEST(ShowSorry, NamesTheReason) {
  struct Case {
    int reason;
    const char* text;
  } cases[] = {
      {1, "You shouldn't be seing this"},
      {2, "That option has been disabled by your SysOp"},
      {3, "Your tech level is too low"},
      {4, "You lack the time to continue"},
      {5, "You lack the credits"},
      {6, "You are not a team member"},
      {7, "You are already a team member"},
      {8, "You have no active fleet"},
      {0, "Orvandel Simulations is still working on this"},
      {9, "Orvandel Simulations is still working on this"},
      {-2, "Orvandel Simulations is still working on this"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reason);
    FakePlatform fake;
    callerInfo.ansi = false;
    ShowSorry(k.reason);
    EXPECT_EQ(fake.console.output, std::string("\a\n\rSorry! ") + k.text + "!\n\r");
  }
}

// The game directory belongs to a league: its league file is there, and the table the league
// screen reads is `table` (none when empty) in place of the stored one.
class LeagueOfTheGame {
 public:
  // Needs the FakePlatform of the running test, since the league file goes into its directory.
  LeagueOfTheGame(const FakePlatform& fake, std::optional<LeagueTable> table) {
    fake.WriteFile("KULVA.IBB", "League Northern Germ League\r\n");
    // The table is captured by value, so the source can be read for as long as it is installed,
    // after the constructor's argument is gone.
    UseLeagueSource({[] { return true; },
                     [table](LeagueTable& read) {
                       // The target is overwritten in either case; the return value alone tells
                       // whether there is a table.
                       read = table.value_or(LeagueTable{});
                       return table.has_value();
                     }});
  }
  // Puts an empty source back, so the next test does not see this league.
  ~LeagueOfTheGame() { UseLeagueSource({}); }
};

// The lines of the league text as the caller gets them, from line `first` on, `count` of them.
std::string ShownLines(const std::string& text, int first, int count) {
  std::string shown;
  int line = 0;
  for (char ch : text) {
    if (line >= first && line < first + count) shown += ch;
    if (ch == '\n') {
      if (line >= first && line < first + count) shown += '\r';
      // Counted after the line feed was copied, so that the feed still belongs to the line it
      // ends.
      ++line;
    }
  }
  return shown;
}

TEST(LeagueMenu, WithoutALeagueTheMenuHasNoLKey) {
  MenuGame g;
  ASSERT_TRUE(g.Play("lL? qy"));
  // Four prompts: "l" and "L" are unknown keys, "?" shows the list, whose pause takes the space,
  // and "q" gets the last.
  EXPECT_EQ(Count(g.Output(), "\x1b[22;H\x1b[K\x1b[1;32mEnter option? (CDFHMQRSVW!?) "), 4u);
  // Without its first letter the word is found in either case, in a command list or a message.
  EXPECT_EQ(g.Output().find("eague"), std::string::npos);
  EXPECT_EQ(Count(g.Output(), " Germ Information "), 2u);  // the first screen, then after "?"
}

// The table in pages as the help text's: numbered, as many lines as the caller's screen holds,
// "More?" between them and the pause after the last; then the map again.
TEST(LeagueMenu, LShowsTheLeagueTablePagedByTheScreenLength) {
  // Three lines of the screen are kept from the text: 23 lines hold 20 per page, so 29 lines take
  // 2 pages, and 10 lines hold 7, so they take 5.
  struct Case {
    bool ansi;
    int screenLines;
    int pages;  // of the 29 lines of the league's text
  } cases[] = {{false, 23, 2}, {true, 23, 2}, {false, 10, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.screenLines);
    MenuGame g;
    // Made after the game and destroyed before it, so the source is gone before the platform is.
    LeagueOfTheGame league(g.fake, SmallLeague());
    callerInfo.ansi = k.ansi;
    callerInfo.screenLines = static_cast<std::int16_t>(k.screenLines);
    std::string keys = "l";
    // One key for each break between pages; the space after them answers the pause that follows
    // the last page.
    keys.append(k.pages - 1, 'c');
    keys += " qy";
    ASSERT_TRUE(g.Play(keys));
    const std::string& out = g.Output();
    std::string text = LeagueText(SmallLeague(), k.ansi);
    int perPage = k.screenLines - 3;
    // For an ANSI caller the attributes are reset before the text of a page, and a plain caller
    // must get no escape sequence there.
    std::string reset = k.ansi ? "\x1b[0m" : "";
    EXPECT_NE(out.find("Page 1\n\r\n\r" + reset + ShownLines(text, 0, perPage) + "\n\r"),
              std::string::npos);
    // No line break is asked for after the text, as page 2 is the last one in two of the cases;
    // there it holds the remaining 9 lines.
    EXPECT_NE(out.find("Page 2\n\r\n\r" + reset + ShownLines(text, perPage, perPage)),
              std::string::npos);
    EXPECT_EQ(Count(out, "Page "), static_cast<std::size_t>(k.pages));
    EXPECT_EQ(Count(out, "[C]ontinue [S]top "), static_cast<std::size_t>(k.pages - 1));
    // In a league the L stands among the keys of the prompt, between H and M.
    EXPECT_EQ(Count(out, "Enter option? (CDFHLMQRSVW!?) "), 2u);
    EXPECT_EQ(Count(out, "\xC9"), 2u);  // the map is drawn again after the table
    EXPECT_TRUE(g.console.keys.empty());
  }
}

TEST(LeagueMenu, BeforeAnyStandingsLSaysSoOnOneLine) {
  MenuGame g;
  LeagueOfTheGame league(g.fake, std::nullopt);
  ASSERT_TRUE(g.Play("L qy"));
  EXPECT_NE(
      g.Output().find("\x1b[22;30H\x1b[23;H\x1b[K No league standings have arrived yet. \x1b[0;1m"),
      std::string::npos);
  EXPECT_EQ(g.Output().find("Page 1"), std::string::npos);
  EXPECT_EQ(Count(g.Output(), "\xC9"), 1u);
}

TEST(LeagueMenu, TheCommandListNamesTheLeagueOnlyInALeague) {
  for (bool inLeague : {false, true}) {
    SCOPED_TRACE(inLeague);
    MenuGame g;
    // Optional, so the league exists in the second pass alone, and is still made after the game
    // and removed before it.
    std::optional<LeagueOfTheGame> league;
    if (inLeague) league.emplace(g.fake, SmallLeague());
    ASSERT_TRUE(g.Play("? qy"));
    // Built as one run of text, so the find also proves the order: without a league the line for M
    // must follow the one for H directly.
    std::string list = "[H]elp    - Display detailed help.\n\r";
    if (inLeague) list += "[L]eague  - Show the league table.\n\r";
    list += "[M]ove    - Relocate germ on board.\n\r";
    EXPECT_NE(g.Output().find(list), std::string::npos);
  }
}

}  // namespace
}  // namespace kx::testing
