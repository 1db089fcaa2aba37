// The command loop in which an admitted caller plays his day, and its board actions: collect,
// deposit and move germs, spend feedings, vaccines and radiation units on squares, and the
// square prompt they share. Each change is a transaction: the caller answers the prompts first,
// then the command is checked against the latest game, applied and saved at once.
#include "ui/menu.h"

#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/transaction.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "timekeeping/session_clock.h"
#include "ui/file_display.h"
#include "ui/league_screen.h"
#include "ui/live_board.h"
#include "ui/map.h"
#include "ui/panel.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

constexpr unsigned char kEsc = 27;
constexpr const char* kCommandKeys = "CDFHMQRSVW!?";
// With a league the menu also takes L, which shows the league table.
constexpr const char* kLeagueCommandKeys = "CDFHLMQRSVW!?";
constexpr std::size_t kReplySize = 72;  // 71 characters and the terminating zero
constexpr int kNoNumber = -1;

bool IsPlayerSlot(int owner) {
  return owner >= 0 && owner < kSlots;
}

bool IsCommand(unsigned char key, bool league) {
  return key != '\0' && std::strchr(league ? kLeagueCommandKeys : kCommandKeys, key) != nullptr;
}

bool IsBlank(char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The number at the start of a reply, read as "%d" reads it: blanks, an optional sign, digits up to
// the first other character. kNoNumber when there is none. Large numbers stay large without
// overflowing, which is all the range checks need.
int ReadNumber(const char* reply) {
  while (IsBlank(*reply)) ++reply;
  bool negative = *reply == '-';
  if (*reply == '-' || *reply == '+') ++reply;
  if (*reply < '0' || *reply > '9') return kNoNumber;
  int value = 0;
  for (; *reply >= '0' && *reply <= '9'; ++reply)
    if (value < 10000) value = value * 10 + (*reply - '0');
  return negative ? -value : value;
}

bool IsCancel(const char* reply) {
  return reply[0] == '\0' || static_cast<unsigned char>(reply[0]) == kEsc;
}

// Sends `prompt` and reads replies until one is a number from 0 to `highest`. False when the
// caller cancelled with an empty reply or ESC.
bool AskNumber(const char* prompt, int highest, std::int16_t& number) {
  for (;;) {
    OUTPT(prompt);
    AnsiNormal();
    char reply[kReplySize];
    GetLine(reply, sizeof reply);
    if (IsCancel(reply)) return false;
    int value = ReadNumber(reply);
    if (value >= 0 && value <= highest) {
      number = static_cast<std::int16_t>(value);
      return true;
    }
  }
}

// A refusal on line 23 with the square named in it, then the pause.
void RefuseAt(const char* format, int row, int col) {
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message, format, row, col);
  OUTPT(message);
  PressAnyKey();
}

void Refuse(const char* message) {
  OUTPT(message);
  PressAnyKey();
}

constexpr const char* kWallRefusal = "\x1b[23;H\x1b[K You cannot use wall sectors!\x1b[0;1m";
constexpr const char* kNoReserves = "\x1b[23;H\x1b[K No reserves! \x1b[0;1m";

// What a board action's check against the game came to: nothing to say (done), or the refusal
// to show, a format naming the square when `atSquare`.
struct Refusal {
  const char* message = nullptr;
  bool atSquare = false;
};

Refusal RefusedAtSquare(const char* format) {
  return Refusal{format, true};
}

bool IsWall(std::int16_t row, std::int16_t col) {
  return (game.board[row][col].flags & CELL_WALL) != 0;
}

// Checks and applies one board action on (row, col) in a transaction, then shows the refusal or
// draws the square. True when the action was done.
template <typename CheckAndApply>
bool ActOnSquare(std::int16_t row, std::int16_t col, CheckAndApply checkAndApply) {
  Refusal refusal;
  RunTransaction([&] {
    refusal = checkAndApply();
    return refusal.message == nullptr;
  });
  if (refusal.message == nullptr) {
    DrawCell(row, col);
    return true;
  }
  if (refusal.atSquare)
    RefuseAt(refusal.message, row, col);
  else
    Refuse(refusal.message);
  return false;
}

// A stock of feedings, vaccines or radiation units and what spending one does.
struct Supply {
  std::uint16_t option;
  std::int16_t PlayerRecord::*counter;
  std::uint16_t flag;
  const char* noneLeft;
};

constexpr Supply kFood{OPT_FEED, &PlayerRecord::feedings, CELL_FED,
                       "\x1b[23;H\x1b[K No food left! \x1b[0;1m"};
constexpr Supply kVaccine{OPT_VACCINE, &PlayerRecord::vaccines, CELL_VACCINATED,
                          "\x1b[23;H\x1b[K No Vaccines left! \x1b[0;1m"};
constexpr Supply kRadiation{OPT_RADIATE, &PlayerRecord::radiation, CELL_RADIATED,
                            "\x1b[23;H\x1b[K No Radiation units left! \x1b[0;1m"};

// Flags a square of the caller's choice for the next daily maintenance and spends one unit. Any
// square but a wall will do; flagging it again spends again and changes nothing more.
void Spend(const Supply& supply) {
  if ((doorConfig.options & supply.option) == 0) {
    ShowSorry(2);
    return;
  }
  if (game.players[currentPlayer].*supply.counter <= 0) {
    Refuse(supply.noneLeft);
    return;
  }
  std::int16_t row = 0;
  std::int16_t col = 0;
  if (!AskCell(row, col)) return;
  ActOnSquare(row, col, [&] {
    std::int16_t& counter = game.players[currentPlayer].*supply.counter;
    if (counter <= 0) return Refusal{supply.noneLeft};
    if (IsWall(row, col)) return Refusal{kWallRefusal};
    --counter;
    game.board[row][col].flags =
        static_cast<std::uint16_t>(game.board[row][col].flags | supply.flag);
    ActionMarks[row][col] = static_cast<std::uint16_t>(ActionMarks[row][col] | supply.flag);
    return Refusal{};
  });
}

void ShowTimeLeft() {
  int left = TimeLeft();
  std::snprintf(TextBuffer, kTextBufferSize, "   \x1b[1;35m Time left %02d:%02d\x1b[0;1m",
                left / 60, left % 60);
  OUTPT(TextBuffer);
  PressAnyKey();
}

void Move() {
  if (!CollectGerm()) return;
  // A refused or cancelled second half leaves the germ in the reserve.
  OUTPT("\x1b[1;32m\x1b[22;36H<To>\x1b[0;1m  ");
  DepositGerm();
}

// Prompts until the caller gives a command key; a quit that he does not confirm prompts again.
unsigned char ReadCommand(bool league) {
  const char* prompt = league ? "Enter option? (CDFHLMQRSVW!?) " : "Enter option? (CDFHMQRSVW!?) ";
  for (;;) {
    TellWhatHappenedBeforePrompt();
    OUTPT("\x1b[23;H\x1b[K\x1b[22;H\x1b[K\x1b[1;32m");
    OUTPT(prompt);
    AnsiWhite();
    // Other nodes' moves reach the board on his screen while he thinks.
    unsigned char command = MenuKeyFollowingBoard(22, 1 + static_cast<int>(std::strlen(prompt)));
    CheckTimeLeft();
    if (command == kEsc || command == 'Q') {
      OUTPT("\x1b[22;30H<Quit>\n\r\x1b[1m Return to BBS? (Yes,[No]) ");
      AnsiWhite();
      unsigned char answer = UpperKey();
      command = answer == 'Y' || answer == kEsc ? 'Q' : '\0';
    }
    if (IsCommand(command, league)) return command;
  }
}

// The list of commands, with the league's among them when the game belongs to a league.
void ShowCommandList(bool league) {
  static const char* const kLines[] = {
      "[C]ollect - Take germ from board.\n\r",
      "[D]eposit - Put germ on board.\n\r",
      "[F]eed    - Feed germs on board.\n\r",
      "[H]elp    - Display detailed help.\n\r",
      "[M]ove    - Relocate germ on board.\n\r",
      "[Q]uit    - Return to BBS. [ESC] also works.\n\r",
      "[R]adiate - Nuke them germs!\n\r",
      "[S]creen  - Redraw the screen.\n\r",
      "[V]accine - Vaccinate board location.\n\r",
      "[W]ho     - Identify opponents.\n\r",
      "[!]       - Check remaining game time.\n\r",
      "[?]       - Print this list.\n\r",
  };
  ShowActivity("Help - Quick", nullptr);
  ClearScreen();
  AnsiYellow();
  for (const char* line : kLines) {
    if (league && line[1] == 'M') OUTPT("[L]eague  - Show the league table.\n\r");
    OUTPT(line);
  }
  AnsiReset();
  PressAnyKey();
}

void Perform(unsigned char command, bool league) {
  switch (command) {
    case 'C':
      OUTPT("<Collect>");
      CollectGerm();
      break;
    case 'D':
      OUTPT("<Deposit>");
      DepositGerm();
      break;
    case 'F':
      OUTPT("<Feed>");
      Spend(kFood);
      break;
    case 'H':
      DISPLAYFILE("KULVA.HLP", 1, callerInfo.ansi ? 1 : 0, 1);
      ShowMap();
      break;
    case 'L':
      if (ShowLeague()) ShowMap();
      break;
    case 'M':
      OUTPT("<Move>\x1b[1;34m<From>\x1b[0;1m");
      Move();
      break;
    case 'R':
      OUTPT("<Radiate>");
      Spend(kRadiation);
      break;
    case 'S':
      ShowMap();
      break;
    case 'V':
      OUTPT("<Vaccine>");
      Spend(kVaccine);
      break;
    case 'W':
      ShowPlayers(currentPlayer);
      ShowMap();
      break;
    case '!':
      OUTPT("<Time>");
      ShowTimeLeft();
      break;
    case '?':
      ShowCommandList(league);
      ShowMap();
      break;
    default:
      break;
  }
}

}  // namespace

void UserMenu() {
  bool league = LeagueOffered();
  StartLiveBoard();
  LookAtLatestGame();
  ClearScreen();
  ShowMap();
  ShowGermPanel();
  for (;;) {
    ShowActivity("USER MENU", nullptr);
    unsigned char command = ReadCommand(league);
    OUTPT("\x1b[22;30H");
    if (command == 'Q') return;
    LookAtLatestGame();
    Perform(command, league);
    ShowGermPanel();
    CheckTimeLeft();
  }
}

bool AskCell(std::int16_t& row, std::int16_t& col) {
  char prompt[kTextBufferSize];
  std::snprintf(prompt, sizeof prompt, "\x1b[23;1H\x1b[K\x1b[1;36mEnter ROW? (0..%d) ", kRows - 1);
  if (!AskNumber(prompt, kRows - 1, row)) return false;
  std::snprintf(prompt, sizeof prompt, "\x1b[23;25H\x1b[K\x1b[1;35mEnter COLUMN? (0..%d) ",
                kCols - 1);
  if (!AskNumber(prompt, kCols - 1, col)) return false;
  if (IsWall(row, col)) {
    Refuse(kWallRefusal);
    return false;
  }
  return true;
}

bool CollectGerm() {
  std::int16_t row = 0;
  std::int16_t col = 0;
  if (!AskCell(row, col)) return false;
  return ActOnSquare(row, col, [&] {
    if (IsWall(row, col)) return Refusal{kWallRefusal};
    BoardCell& cell = game.board[row][col];
    if (!IsPlayerSlot(cell.owner)) return RefusedAtSquare("\x1b[23;H\x1b[K No germ at [%d,%d]");
    if (cell.owner != currentPlayer)
      return RefusedAtSquare("\x1b[23;H\x1b[K Not your germ at [%d,%d]");
    if ((cell.flags & CELL_EATING) != 0)
      return RefusedAtSquare("\x1b[23;H\x1b[K Germ at [%d,%d] is eating!");
    PlayerRecord& me = game.players[currentPlayer];
    cell.owner = kNoOwner;
    ++me.reserve;
    --me.onboard;
    return Refusal{};
  });
}

bool DepositGerm() {
  if (game.players[currentPlayer].reserve <= 0) {
    Refuse(kNoReserves);
    return false;
  }
  std::int16_t row = 0;
  std::int16_t col = 0;
  if (!AskCell(row, col)) return false;
  return ActOnSquare(row, col, [&] {
    PlayerRecord& me = game.players[currentPlayer];
    if (me.reserve <= 0) return Refusal{kNoReserves};
    if (IsWall(row, col)) return Refusal{kWallRefusal};
    BoardCell& cell = game.board[row][col];
    if (cell.owner == currentPlayer)
      return Refusal{"\x1b[23;H\x1b[K And kill your own germ? \x1b[0;1m"};
    --me.reserve;
    ++me.onboard;
    if (IsPlayerSlot(cell.owner)) {
      // The germ eats the other player's germ: his count drops, and the eater stays put until
      // the next daily maintenance.
      cell.flags = static_cast<std::uint16_t>(cell.flags | CELL_EATING);
      PlayerRecord& victim = game.players[cell.owner];
      --victim.onboard;
      --victim.total;
    }
    cell.owner = currentPlayer;
    return Refusal{};
  });
}

void ShowSorry(int reason) {
  static const char* const kReasons[] = {
      "Orvandel Simulations is still working on this",
      "You shouldn't be seing this",
      "That option has been disabled by your SysOp",
      "Your tech level is too low",
      "You lack the time to continue",
      "You lack the credits",
      "You are not a team member",
      "You are already a team member",
      "You have no active fleet",
  };
  constexpr int kKnownReasons = static_cast<int>(sizeof kReasons / sizeof kReasons[0]);
  AnsiGreen();
  OUTPT("\a\n\rSorry! ");
  AnsiYellow();
  OUTPT(kReasons[reason >= 1 && reason < kKnownReasons ? reason : 0]);
  OUTPT("!\n\r");
  AnsiReset();
}

void ShowQuickHelp() {
  ShowCommandList(LeagueOffered());
}

}  // namespace kx
