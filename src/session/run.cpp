// The run from the command line to the end of the process: set-up, greeting, the game's
// housekeeping, the player's turn and the closing, and the two ways every run ends.
#include "session/run.h"

#include <cstdio>
#include <cstring>

#include "bulletins/report.h"
#include "bulletins/winners.h"
#include "game/database.h"
#include "game/lifecycle.h"
#include "game/maintenance.h"
#include "league/league_run.h"
#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/failure_line.h"
#include "session/game_lock.h"
#include "session/help.h"
#include "session/lockout.h"
#include "session/players_online.h"
#include "session/transaction.h"
#include "terminal/input.h"
#include "terminal/line_charset.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "timekeeping/session_clock.h"
#include "ui/board_on_screen.h"
#include "ui/file_display.h"
#include "ui/menu.h"
#include "ui/screen_kit.h"
#include "ui/title.h"

namespace kx {

RunState runState;

namespace {

constexpr const char* kDefaultConfigFile = "KULVA.CFG";
constexpr int kDrainChecks = 5;
constexpr int kDrainWaitTicks = 6;
constexpr int kLinesRaisedAtClose = 3;  // DTR and RTS

struct Switches {
  bool init = false;
  bool recycle = false;
  bool report = false;
  bool sysop = false;
  bool update = false;
  bool stdio = false;   // "/STDIO": the caller is on standard input and output, whatever the port
  bool league = false;  // "/LEAGUE": the league's step of the nightly event
  const char* dropPath = nullptr;                 // "/DROP:<path>": the drop file of this run
  LineCharset lineCharset = LineCharset::kCp437;  // "/UTF8:CALLER" or "/UTF8:ASK"
};

// The switches that stand alone; "/DROP:" is followed by its path.
constexpr const char* kSwitchNames[] = {"/INIT", "/RECYCLE",  "/REPORT",      "/SYSOP", "/UPDATE",
                                        "/UTF8", "/UTF8:ASK", "/UTF8:CALLER", "/STDIO", "/LEAGUE"};
constexpr char kDropSwitch[] = "/DROP:";
constexpr std::size_t kDropSwitchLength = sizeof kDropSwitch - 1;

bool IsSwitch(const char* argument, const char* name) {
  return platform::SameIgnoringCase(argument, name);
}

// The path after "/DROP:" (in any case), or nullptr when `argument` is not that switch.
const char* DropSwitchPath(const char* argument) {
  if (!platform::SameIgnoringCase(argument, kDropSwitch, kDropSwitchLength)) return nullptr;
  return argument + kDropSwitchLength;
}

bool IsDoorSwitch(const char* argument) {
  for (const char* name : kSwitchNames)
    if (IsSwitch(argument, name)) return true;
  return DropSwitchPath(argument) != nullptr;
}

Switches ScanSwitches(int argc, char** argv) {
  Switches found;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (IsSwitch(argument, "/INIT")) found.init = true;
    if (IsSwitch(argument, "/RECYCLE")) found.recycle = true;
    if (IsSwitch(argument, "/REPORT")) found.report = true;
    if (IsSwitch(argument, "/SYSOP")) found.sysop = true;
    if (IsSwitch(argument, "/UPDATE")) found.update = true;
    if (IsSwitch(argument, "/STDIO")) found.stdio = true;
    if (IsSwitch(argument, "/LEAGUE")) found.league = true;
    // The host's word on the caller's terminal outweighs asking it.
    if (IsSwitch(argument, "/UTF8:ASK") && found.lineCharset == LineCharset::kCp437)
      found.lineCharset = LineCharset::kAsk;
    if (IsSwitch(argument, "/UTF8:CALLER")) found.lineCharset = LineCharset::kUtf8;
    const char* dropPath = DropSwitchPath(argument);
    if (dropPath && *dropPath != '\0') found.dropPath = dropPath;
  }
  return found;
}

// The first argument names the configuration unless it is one of the door's switches, so an
// absolute path such as /etc/kultivax/KULVA.CFG is a configuration too.
const char* ConfigPath(int argc, char** argv) {
  if (argc > 1 && !IsDoorSwitch(argv[1])) return argv[1];
  return kDefaultConfigFile;
}

void CopyName(char (&to)[32], const char* from) {
  std::snprintf(to, sizeof to, "%s", from);
}

// "/DROP:<path>" in place of configuration line 5. A path too long for the field would be cut
// and name another file: it is refused, and the run ends before anything is shown or read.
void UseDropSwitch(const char* path) {
  constexpr std::size_t kLongest = sizeof doorConfig.dropFilePath - 1;
  if (std::strlen(path) <= kLongest) {
    std::snprintf(doorConfig.dropFilePath, sizeof doorConfig.dropFilePath, "%s", path);
    return;
  }
  char what[kTextBufferSize];
  std::snprintf(what, sizeof what, "the drop file path of /DROP: is longer than %zu characters",
                kLongest);
  TellFailure(what);
  std::snprintf(what, sizeof what, "[BBSread] Drop file path longer than %zu characters.  Abort.",
                kLongest);
  LogEvent(what);
  platform::EndProcess(0);
}

// The caller's allowance: the smaller of the door's and the BBS's minutes, in seconds. An
// allowance too large for the 16-bit count is capped at its largest value.
std::int16_t AllowanceSeconds(std::int16_t doorMinutes, std::int16_t minutesLeft) {
  long minutes = doorMinutes >= minutesLeft ? minutesLeft : doorMinutes;
  long seconds = 60 * minutes;
  if (seconds > 32767) seconds = 32767;
  if (seconds < -32768) seconds = -32768;
  return static_cast<std::int16_t>(seconds);
}

void StartRun() {
  platform::Sys().process->InstallBreakHandler();
  runState.runStart = platform::Sys().clock->CalendarSeconds();
  game.header.version = kRevisionValue;
  runState.startDate = DateStampNow();
  runState.startTime = TimeStampNow();
  platform::Sys().random->Seed(static_cast<unsigned>(runState.runStart & 0xFFFF));
}

void SetUpSysopMode() {
  callerInfo.remote = false;
  runState.secondsAllowed = 3600;
  LogEvent("Sysop Access");
  CopyName(callerInfo.callerName, doorConfig.sysopName);
}

// "/STDIO": the host relays the caller through standard input and output, whatever port its
// drop file names (some write COM1 for every caller). He is served at the console as a caller
// without a port is, but as a caller's line: his keys time out and his allowance ends an idle
// run (runState.callerOnStdio). The log names his node where the drop file gives one, so the
// sysop can tell the nodes apart; COM0 where it gives none.
void ServeCallerOnStdio() {
  callerInfo.remote = false;
  callerInfo.lineKind = LineKind::kConsole;
  callerInfo.lineHandle = kNoLineHandle;
  callerInfo.portNumber = 0;
  NameLineAfterNode(callerInfo, "COM0");
  runState.callerOnStdio = true;
}

// The sysop watches a remote run when his status screen is drawn on a terminal.
bool SysopWatchesConsole() {
  return StatusScreenShown() && platform::Sys().console->OutputIsTerminal();
}

// What a host that relays the caller through standard input and output may still write: a port
// the game directory does not link as COMn (some write COM1 for every node), or a DOOR32.SYS
// socket that is no open socket (some write -1). No caller is on such a line; he is on standard
// input and output, and is never handed the machine's own serial port and with it the sysop's
// screen and keys. False when the drop file's line is one to open; else true, with what the
// door found in `told` (for standard error) and `logged` (for the log).
bool LineRelayedOnStdio(char (&told)[kTextBufferSize], char (&logged)[kTextBufferSize]) {
  const CallerInfo& c = callerInfo;
  if (!c.remote) return false;
  platform::Platform& sys = platform::Sys();
  if (c.lineKind == LineKind::kTelnetSocket) {
    if (sys.telnet->CanAdopt(c.lineHandle)) return false;
    std::snprintf(told, sizeof told,
                  "the DOOR32.SYS socket %d is no open socket: the caller is served on standard "
                  "input and output",
                  c.lineHandle);
    std::snprintf(logged, sizeof logged,
                  "[BBSread] Socket %d is no open socket: caller on standard input and output.",
                  c.lineHandle);
    return true;
  }
  if (c.lineHandle != kNoLineHandle || sys.serial->HasPort(c.portNumber)) return false;
  std::snprintf(told, sizeof told,
                "the game directory has no COM%d link for the drop file's port: the caller is "
                "served on standard input and output",
                c.portNumber);
  std::snprintf(logged, sizeof logged,
                "[BBSread] No COM%d link: caller on standard input and output.", c.portNumber);
  return true;
}

void SetUpCallerMode(const Switches& switches) {
  if (!BBSread()) platform::EndProcess(0);
  char told[kTextBufferSize] = "";
  char logged[kTextBufferSize] = "";
  bool relayed = !switches.stdio && LineRelayedOnStdio(told, logged);
  if (switches.stdio || relayed) ServeCallerOnStdio();
  if (relayed) TellFailure(told);
  platform::Process& process = *platform::Sys().process;
  // A caller at the console: the break is no longer the sysop's, Ctrl-C is one of his keys.
  // Without a sysop at the console an interrupt can only be the host's: it ends the run saved.
  if (!callerInfo.remote) {
    process.HandConsoleToCaller();
  } else if (!SysopWatchesConsole()) {
    process.HandBreakToHost();
  }
  runState.secondsAllowed = AllowanceSeconds(doorConfig.doorMinutes, callerInfo.minutesLeft);
  // The run's first entry says where the caller really is, in the log's own two lines.
  if (relayed) LogLastingEvent(logged);
  if (doorConfig.options & OPT_LOGCALLS) LogEvent(nullptr);
}

// The game report bulletins, plain then ANSI.
void WriteReports() {
  Report(0);
  Report(1);
}

// The day's turn. The game is saved before its bulletins are written, so a save that fails ends
// the run with the bulletins still showing the game as it is stored.
void MaintainNow() {
  runState.turnUnderWay = true;
  game.header.lastMaintDate = DateStampNow();
  game.header.lastMaintTime = TimeStampNow();
  DailyMaintenance();
  for (PlayerRecord& player : game.players) player.playsLeft = doorConfig.playsPerDay;
  runState.turnUnderWay = false;
  DBwrit();
  WriteReports();
}

// The new game is stored at once, without a word on the status screen: its winner is in the
// bulletins now, and a run that ends before its next save (in the day's turn that follows, say)
// must not leave the old game to be recycled, and its winner added, a second time.
void RecycleGame(int leader) {
  if (leader != kNoPlayer) {
    WinRpt(0, leader);
    WinRpt(1, leader);
  }
  LogEvent("Game Recycled!");
  NewGame();
  DBsave();
}

void RecycleFinishedGame(const Switches& switches) {
  int leader = kNoPlayer;
  bool won = false;
  if (game.header.playerCount >= 1) {
    std::int16_t order[kSlots];
    leader = RankPlayers(order);
    won = game.players[leader].total >= game.header.winThreshold;
  }
  bool overTurns = doorConfig.maxTurns > 0 && game.header.turn > doorConfig.maxTurns;
  if (overTurns || won || switches.recycle) RecycleGame(leader);
}

// True when the daily maintenance ran (and with it the game report bulletins and the save). It
// is due when the day of the month now, while this run holds the game, differs from the game's
// stamp: whichever run comes first in a new day takes its turn, however long ago it started.
bool MaintainWhenDue(const Switches& switches) {
  if (!switches.update && DateStampNow().day == game.header.lastMaintDate.day) return false;
  MaintainNow();
  return true;
}

// The game's housekeeping once it is loaded: "/INIT", the recycle of a finished game and the
// daily maintenance when it is due. True when the maintenance ran.
bool KeepHouse(const Switches& switches) {
  if (switches.init) {
    NewGame();
    DBwrit();
    LogCreated("Game Init");
  }
  RecycleFinishedGame(switches);
  return MaintainWhenDue(switches);
}

bool AsksForHousekeeping(const Switches& switches) {
  return switches.init || switches.recycle || switches.update;
}

// "/REPORT" alone reports on the stored game and never makes one: with no game here yet it says
// so and ends before anything is written, the log included.
void EndWhenNoGameToReport(const Switches& switches) {
  if (AsksForHousekeeping(switches) || !platform::Sys().files->Missing(kDatabaseFile)) return;
  TellFailure("there is no game here yet (no KULVA.DAT); nothing was written");
  platform::EndProcess(0);
}

// Another node plays the game: the caller is told so and goes back to the BBS with nothing of the
// game read or written.
[[noreturn]] void RefuseGameInUse() {
  LogEvent("Game in use on another node");
  ClearScreen();
  AnsiMagenta();
  OUTPT("SORRY!");
  AnsiReset();
  OUTPT("\a Kultivax is being played on another node right now.\n\r");
  OUTPT("Please try again in a few minutes.\n\r");
  PressAnyKey();
  SessionEnd();
}

// The caller learns at once why nothing else shows while the door waits for a transaction that
// may be just ending on another node.
void TellCallerTheGameIsChecked() {
  OUTPT("\n\rOne moment: Kultivax is checking whether the game is free...\n\r");
  OUTclr();
}

// Before anything of the game is shown or read, and while holding the game so that two nodes
// never admit one player at once: the caller's mark says he plays now, and a caller who already
// plays on another node is sent back. The game is waited for as a command waits for it, for a
// few seconds at most.
void MarkTheCallerOnline() {
  GameWait wait{.mostTicks = kCallerLockWaitTicks, .tell = TellCallerTheGameIsChecked};
  GameLock lock = WaitForGame(wait);
  if (lock == GameLock::kInUse) RefuseGameInUse();
  if (lock == GameLock::kNoLock) EndWithoutLock();
  bool first = MarkPlayerOnline(callerInfo.callerName);
  platform::Sys().files->Unlock(kGameLockFile);
  if (!first) RefusePlayingElsewhere();
}

// "/REPORT": the game report bulletins are written from the stored game, and the run ends
// without a caller. Given with "/INIT", "/RECYCLE" or "/UPDATE", the game's housekeeping comes
// first and its outcome is saved, so a nightly "/REPORT /UPDATE" moves the game on (ending a
// finished one as a caller's run would) when no one calls.
[[noreturn]] void RewriteReportsAndEnd(const Switches& switches) {
  bool housekeeping = AsksForHousekeeping(switches);
  if (housekeeping && !DBcheck()) platform::EndProcess(0);
  // Only a "/REPORT" that keeps no house may go on without a lock file: it writes nothing of
  // the game.
  HoldTheGameForTheEvent("[REPORT]", housekeeping);
  DBread();
  if (!(housekeeping && KeepHouse(switches))) {
    if (housekeeping) DBwrit();
    WriteReports();
  }
  SessionEnd();
}

void StampLastPlayed() {
  FormatDate(game.players[currentPlayer].lastPlayed);
}

// The sysop's first turn, between the two transactions of the start.
void PlayAsSysop() {
  if (!FindPlayer(doorConfig.sysopName)) return;
  EndTransaction(true);
  UserMenu();
  BeginTransaction();
  StampLastPlayed();
}

void TurnAwayEliminated() {
  if (game.players[currentPlayer].total > 0) return;
  ShowActivity("Player eliminated", nullptr);
  OUTPT("\a\n\rYou have been wiped out! Better luck next game.\n\r");
  LogEvent("Player eliminated");
  SaveAndExit();
}

void TurnAwayOverPlayLimit() {
  if (doorConfig.playsPerDay <= 0) return;
  PlayerRecord& player = game.players[currentPlayer];
  std::int16_t taken = player.playsLeft;
  if (taken > -32768) player.playsLeft = static_cast<std::int16_t>(taken - 1);
  if (taken > 0) return;
  ShowActivity("Play Limit Exceeded", nullptr);
  LogEvent("Play Limit Exceeded");
  OUTPT("\a\n\rYou have used your plays for today.  See you again tomorrow!\n\r");
  SaveAndExit();
}

// The column that centres the BBS name under the first line of the return message; a name too
// long to centre starts at the left edge.
int ReturnNameColumn() {
  int length = static_cast<int>(std::strlen(doorConfig.bbsName));
  return length > 58 ? 1 : (58 - length) / 2;
}

void ShowReturnMessage() {
  ClearScreen();
  if (callerInfo.ansi) {
    OUTPT("\x1b[4;10H\x1b[1;34mWe now return \x1b[1;5;32mCoNtRoL\x1b[0;1;35m ");
    char line[64];
    std::snprintf(line, sizeof line, "of your screen to:\x1b[6;%0dH\x1b[1;33m", ReturnNameColumn());
    OUTPT(line);
  } else {
    OUTPT("We now return [CoNtRoL] of your screen to:\n\r");
  }
  OUTPT(doorConfig.bbsName);
  OUTPT("\n\r\n\r");
  AnsiReset();
}

// The closing of a run whose caller quit: the game is saved, and only a game that was saved goes
// into the bulletins, so they never show a run that is lost. The exit screen and the return
// message follow either way, and the run ends with the game saved or, when it could not be, as
// it was stored.
// The game is saved before the bulletins are written from it, in one transaction, so a save
// that fails leaves the bulletins as they were; the caller still gets his farewell.
[[noreturn]] void CloseTheRun() {
  BeginTransaction();
  if (SaveGame()) {
    WriteReports();
  } else {
    TellCallerGameNotSaved();
  }
  EndTransaction(false);
  if (doorConfig.exitScreenFile[0] != '\0')
    DISPLAYFILE(doorConfig.exitScreenFile, 1, callerInfo.ansi, 0);
  ShowReturnMessage();
  SessionEnd();
}

void ReleasePort() {
  int port = callerInfo.portNumber;
  for (int check = 0; check < kDrainChecks; ++check) {
    int waiting = 0;
    if (SerialOutQueued(port, waiting) == platform::kSerialOk && waiting <= 0) break;
    WaitTicks(kDrainWaitTicks);
  }
  SerialSetOption(port, platform::kOptionLinesAtClose, kLinesRaisedAtClose);
  SerialPurgeOut(port);
  SerialClose(port);
}

}  // namespace

void ResetRunRecords() {
  ResetDoorConfig();
  ResetCallerInfo();
  runState = RunState{};
  ResetGameRecords();
  ResetBoardOnScreen();
  TimeWarnMask = 0xFFFF;
}

void SessionEnd() {
  runState.ending = true;
  // The other nodes need not wait while the caller's line drains.
  if (runState.holdsGame) EndTransaction(false);
  LogInvalidKeysNotLogged();
  if (callerInfo.remote) ReleasePort();
  ShowActivity("Exiting", nullptr);
  platform::EndProcess(0);
}

void SaveAndExit() {
  runState.ending = true;
  // Every command is saved already; the last save writes the latest game, in a transaction.
  // A game half turned is never saved.
  bool whole = runState.gameLoaded && !runState.turnUnderWay;
  if (whole && (runState.holdsGame || BeginTransaction())) DBwrit();
  SessionEnd();
}

void RunDoor(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv)) platform::EndProcess(0);
  ResetRunRecords();
  StartRun();
  Switches switches = ScanSwitches(argc, argv);
  runState.sysopMode = switches.sysop;
  runState.withoutCaller = switches.report;
  if (switches.report) EndWhenNoGameToReport(switches);
  if (!CFGread(ConfigPath(argc, argv))) platform::EndProcess(0);
  if (switches.dropPath) UseDropSwitch(switches.dropPath);
  if (switches.league) RunLeagueAndEnd();
  if (switches.report) RewriteReportsAndEnd(switches);
  if (switches.sysop) {
    SetUpSysopMode();
  } else {
    SetUpCallerMode(switches);
  }
  if (callerInfo.remote) {
    DrawSysopScreen();
    OpenPort();
    ChooseLineCharset(switches.lineCharset);
  }
  // A caller the sysop locked out today goes back before anything of the game is read.
  if (!switches.sysop && LockedOutToday(callerInfo.callerName)) RefuseLockedOutCaller();
  // A game that could not be saved is not played: the run ends here, before anything of the
  // game is shown, the caller told so on his line.
  if (!DBcheck()) EndGameNotSaved();
  MarkTheCallerOnline();

  TitleScreen();
  if (!AnsiCheck()) SessionEnd();

  // The start is one transaction: the game, its housekeeping and the caller's admission.
  BeginTransaction();
  DBread();
  ClearScreen();
  AnsiWhite();
  KeepHouse(switches);

  if (switches.sysop) {
    PlayAsSysop();
  } else if (doorConfig.options & OPT_LOGCALLS) {
    LogEvent(nullptr);
  }
  if (!FindPlayer(callerInfo.callerName)) SessionEnd();
  StampLastPlayed();
  TurnAwayEliminated();
  TurnAwayOverPlayLimit();
  EndTransaction(true);
  UserMenu();
  CloseTheRun();
}

void StartDoor(int argc, char** argv) {
  bool utf8 = false;
  for (int i = 1; i < argc; ++i) utf8 = utf8 || IsSwitch(argv[i], "/UTF8");
  platform::UseSystemPlatform(utf8);
  RunDoor(argc, argv);
}

}  // namespace kx
