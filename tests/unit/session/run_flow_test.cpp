// Whole runs on the fake machine: the game's housekeeping, the player's admission and the ways
// a run ends, seen through the database, the log and the bulletins they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "game/database.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"

namespace kx::testing {
namespace {

using Settings = ConfigSettings;

std::string ConfigFile(const Settings& settings) {
  return ConfigFileText(settings);
}

std::string DropFile(const char* name, int minutesLeft, const char* colour) {
  return DropFileText(CallerSettings{.name = name, .minutesLeft = minutesLeft, .colour = colour});
}

class RunFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.WriteFile("KULVA.CFG", ConfigFile(settings));
    fake.WriteFile("CALLINFO.BBS", DropFile("Smith", 40, "COLOR"));
    fake.WriteFile("ORVANDE.BYE", "Bye!\r\n");
  }
  void Configure(const Settings& s) {
    settings = s;
    fake.WriteFile("KULVA.CFG", ConfigFile(s));
  }
  // Runs the door with the arguments and the caller's keys; returns the exit status.
  int Run(std::vector<std::string> arguments, const std::string& keys) {
    ResetRunRecords();
    fake.console.keys.clear();
    fake.console.lost = false;
    fake.console.output.clear();
    fake.standardError.text.clear();
    fake.console.Type(keys);
    arguments.insert(arguments.begin(), "kultivax");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    int status = ExitStatusOf([&] { RunDoor(static_cast<int>(argv.size()), argv.data()); });
    fake.files.Unlock(kGameLockFile);  // the process has ended, and its lock with it
    return status;
  }
  GameState Stored() {
    std::string bytes = fake.ReadFile("KULVA.DAT");
    GameState state{};
    EXPECT_EQ(bytes.size(), kDatabaseSize);
    std::uint8_t raw[kDatabaseSize] = {};
    std::memcpy(raw, bytes.data(), bytes.size() < kDatabaseSize ? bytes.size() : kDatabaseSize);
    EXPECT_TRUE(DecodeGame(raw, state));
    return state;
  }
  void Store(const GameState& state) {
    std::uint8_t raw[kDatabaseSize];
    EncodeGame(state, raw);
    fake.WriteFile("KULVA.DAT", std::string(reinterpret_cast<char*>(raw), kDatabaseSize));
  }
  std::string Log() { return fake.ReadFile("KULVA.ERR"); }
  bool Logged(const std::string& line) { return Log().find(line + "\r\n") != std::string::npos; }

  // The keys of a caller's ordinary day: the title's pause, quit and confirm, the exit screen's
  // pause.
  static constexpr const char* kQuickDay = " QY ";

  FakePlatform fake;
  Settings settings;
};

TEST_F(RunFlow, FirstSysopRunMakesTheGameAndPlaysTheMenuTwice) {
  EXPECT_EQ(Run({"/sysop"}, " QYQY "), 0);
  GameState stored = Stored();
  EXPECT_EQ(stored.header.gameNumber, 1);
  EXPECT_EQ(stored.header.turn, 0);
  EXPECT_EQ(stored.header.playerCount, 1);
  EXPECT_STREQ(stored.players[0].name, "Sysop Sam");
  EXPECT_STREQ(stored.players[0].lastPlayed, "07-Mar-1991");
  EXPECT_EQ(Log().rfind("File Created: Initial [07-Mar-1991 14:05 0000]\r\n", 0), 0u);
  std::string out = fake.console.output;
  EXPECT_NE(out.find("Enter option?"), out.rfind("Enter option?"));
  EXPECT_NE(out.find("Test BBS"), std::string::npos);
}

TEST_F(RunFlow, CallerDayLeavesHisSlotAndTheBulletins) {
  EXPECT_EQ(Run({}, kQuickDay), 0);
  GameState stored = Stored();
  EXPECT_EQ(stored.header.playerCount, 1);
  EXPECT_STREQ(stored.players[0].name, "Smith");
  EXPECT_TRUE(fake.FileExists("KULVARPT.BBS"));
  EXPECT_TRUE(fake.FileExists("KULVARPT.SCR"));
}

TEST_F(RunFlow, CallerLockedOutTodayIsToldSoAndNothingOfTheGameIsWritten) {
  fake.WriteFile("KULVA.OUT", "19910307 SMITH\r\n");
  EXPECT_EQ(Run({}, " "), 0);
  EXPECT_NE(fake.console.output.find("The sysop has locked you out of Kultivax for today."),
            std::string::npos);
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
  EXPECT_FALSE(fake.FileExists("KULVARPT.BBS"));
  EXPECT_TRUE(Logged("Locked out by the sysop for today"));
  EXPECT_EQ(fake.ReadFile("KULVA.OUT"), "19910307 SMITH\r\n");
  // The lock-out was yesterday's: today he plays.
  fake.WriteFile("KULVA.OUT", "19910306 Smith\r\n");
  EXPECT_EQ(Run({}, kQuickDay), 0);
  EXPECT_STREQ(Stored().players[0].name, "Smith");
}

TEST_F(RunFlow, CallLoggingWritesTwoCallerLinesWithTheAllowance) {
  Configure(Settings{.options = "20"});
  ASSERT_EQ(Run({}, kQuickDay), 0);  // makes the game and starts a new log
  fake.WriteFile("KULVA.ERR", "");
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_EQ(Log(),
            "Smith [COM1 9600 07-Mar-1991 14:05 0020] rem=15:00.0\r\n"
            "Smith [COM1 9600 07-Mar-1991 14:05 0020] rem=15:00.0\r\n");
}

TEST_F(RunFlow, AllowanceIsTheSmallerOfDoorAndBbsMinutes) {
  struct Case {
    int doorMinutes;
    int minutesLeft;
    const char* rem;
  };
  const Case cases[] = {{15, 40, "rem=15:00.0"},
                        {15, 5, "rem=05:00.0"},
                        {600, 600, "rem=546:07.0"}};  // capped at 32767 seconds
  for (const Case& c : cases) {
    Configure(Settings{.doorMinutes = c.doorMinutes, .options = "20"});
    fake.WriteFile("CALLINFO.BBS", DropFile("Smith", c.minutesLeft, "COLOR"));
    fake.WriteFile("KULVA.ERR", "");
    ASSERT_EQ(Run({}, kQuickDay), 0);
    EXPECT_NE(Log().find(c.rem), std::string::npos) << c.doorMinutes << " " << c.minutesLeft;
  }
}

TEST_F(RunFlow, MaintenanceRunsWhenTheDayOfTheMonthChanges) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.header.lastMaintDate = DateStamp{1991, 7, 2};  // 7 February: same day of the month
  Store(state);
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_EQ(Stored().header.turn, 0);

  fake.clock.today = platform::CivilDate{1991, 3, 8};
  ASSERT_EQ(Run({}, kQuickDay), 0);
  state = Stored();
  EXPECT_EQ(state.header.turn, 1);
  EXPECT_EQ(state.header.lastMaintDate.day, 8);
  EXPECT_EQ(state.header.lastMaintDate.month, 3);
}

// Runs started a few seconds before midnight wait at the title while the day turns and enter the
// game after it, one after another, with or without a run started after midnight coming first:
// the board takes one turn, in the first run to enter on the new day.
TEST_F(RunFlow, DayTurnsOnceForRunsThatStartedBeforeMidnight) {
  ASSERT_EQ(Run({}, kQuickDay), 0);  // the game, stamped 7 March
  const std::string stampedToday = fake.ReadFile("KULVA.DAT");
  struct Case {
    int waiting;      // runs started before midnight
    bool freshFirst;  // a run started after midnight enters before them
  };
  for (Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false}, Case{1, true},
                 Case{2, true}, Case{3, true}, Case{4, true}}) {
    fake.WriteFile("KULVA.DAT", stampedToday);
    int turns = 0;
    auto runAndCount = [&] {
      ASSERT_EQ(Run({}, kQuickDay), 0);
      turns += fake.console.output.find("Performing daily maintenance") != std::string::npos;
    };
    if (c.freshFirst) {
      fake.clock.today = platform::CivilDate{1991, 3, 8};
      fake.clock.timeOfDay = platform::CivilTime{0, 0, 5, 0};
      runAndCount();
    }
    for (int run = 0; run < c.waiting; ++run) {
      fake.clock.today = platform::CivilDate{1991, 3, 7};
      fake.clock.timeOfDay = platform::CivilTime{23, 59, 50, 0};
      fake.console.onWrite = [this](const std::string& out) {
        if (out.find("key to continue...") == std::string::npos) return;
        fake.clock.today = platform::CivilDate{1991, 3, 8};
        fake.clock.timeOfDay = platform::CivilTime{0, 0, 1, 0};
      };
      runAndCount();
      fake.console.onWrite = nullptr;
    }
    GameState stored = Stored();
    EXPECT_EQ(turns, 1) << c.waiting << " waiting, fresh first " << c.freshFirst;
    EXPECT_EQ(stored.header.turn, 1) << c.waiting << " waiting, fresh first " << c.freshFirst;
    EXPECT_EQ(stored.header.lastMaintDate.day, 8);
  }
}

// The host ends the run in the middle of the daily turn (its germs reaped, not yet grown): the
// half-taken turn is never saved, so the game stays as stored and the next run takes the turn.
TEST_F(RunFlow, RunEndedInTheMiddleOfTheDailyTurnLeavesTheGameAsStored) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  const std::string before = fake.ReadFile("KULVA.DAT");
  fake.clock.today = platform::CivilDate{1991, 3, 8};
  fake.console.onWrite = [this](const std::string& output) {
    if (output.find("The Grim Reaper comes") != std::string::npos) fake.process.endRequested = true;
  };
  EXPECT_EQ(Run({}, kQuickDay), 0);
  EXPECT_TRUE(Logged("[INPT] Dropped carrier! [0:0/0]"));
  EXPECT_EQ(Stored().header.turn, 0);
  EXPECT_TRUE(fake.ReadFile("KULVA.DAT") == before);
  EXPECT_FALSE(fake.FileExists("KULVA.NEW"));
}

TEST_F(RunFlow, UpdateMaintainsAgainAndRefillsEveryPlay) {
  Configure(Settings{.playsPerDay = 2});
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  for (PlayerRecord& player : state.players) player.playsLeft = -7;
  Store(state);
  ASSERT_EQ(Run({"/UPDATE"}, kQuickDay), 0);
  state = Stored();
  EXPECT_EQ(state.header.turn, 1);
  EXPECT_EQ(state.players[0].playsLeft, 1);  // refilled to 2, then this run took one
  for (int slot = 1; slot < kSlots; ++slot) EXPECT_EQ(state.players[slot].playsLeft, 2) << slot;
}

TEST_F(RunFlow, ThirdPlayOfTheDayIsRefused) {
  Configure(Settings{.playsPerDay = 2});
  ASSERT_EQ(Run({}, kQuickDay), 0);  // a new game gives every slot 2 plays
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_EQ(Stored().players[0].playsLeft, 0);
  // The second run played: it reached the menu and was not turned away.
  EXPECT_NE(fake.console.output.find("Enter option?"), std::string::npos);
  EXPECT_EQ(fake.console.output.find("You have used your plays"), std::string::npos);
  EXPECT_FALSE(Logged("Play Limit Exceeded"));
  ASSERT_EQ(Run({}, " "), 0);
  EXPECT_EQ(Stored().players[0].playsLeft, -1);
  EXPECT_TRUE(Logged("Play Limit Exceeded"));
  EXPECT_NE(fake.console.output.find(
                "\a\n\rYou have used your plays for today.  See you again tomorrow!\n\r"),
            std::string::npos);
  ASSERT_EQ(Run({}, " "), 0);
  EXPECT_EQ(Stored().players[0].playsLeft, -2);
}

TEST_F(RunFlow, WipedOutPlayerIsTurnedAwayWithHisDateStamped) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.players[0].reserve = 0;
  state.players[0].total = 0;
  std::strcpy(state.players[0].lastPlayed, "01-Jan-1991");
  Store(state);
  ASSERT_EQ(Run({}, " "), 0);
  EXPECT_TRUE(Logged("Player eliminated"));
  EXPECT_STREQ(Stored().players[0].lastPlayed, "07-Mar-1991");
  EXPECT_NE(fake.console.output.find("\a\n\rYou have been wiped out! Better luck next game.\n\r"),
            std::string::npos);
}

TEST_F(RunFlow, FullGameSendsThe28thCallerAwayWithoutSaving) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.header.playerCount = kSlots;
  for (int slot = 0; slot < kSlots; ++slot)
    std::snprintf(state.players[slot].name, kNameSize, "Player %d", slot);
  Store(state);
  std::string before = fake.ReadFile("KULVA.DAT");
  fake.WriteFile("CALLINFO.BBS", DropFile("Newcomer", 40, "COLOR"));
  ASSERT_EQ(Run({}, " "), 0);
  EXPECT_TRUE(Logged("Game full"));
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), before);
}

TEST_F(RunFlow, GamePastItsTurnLimitIsRecycledWithItsLeader) {
  Configure(Settings{.maxTurns = 30});
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.header.turn = 31;
  Store(state);
  ASSERT_EQ(Run({}, kQuickDay), 0);
  state = Stored();
  EXPECT_EQ(state.header.gameNumber, 2);
  EXPECT_EQ(state.header.turn, 0);
  EXPECT_EQ(state.header.playerCount, 1);  // the caller took a slot of the new game
  EXPECT_TRUE(Logged("Game Recycled!"));
  EXPECT_NE(fake.ReadFile("KULVAWIN.BBS").find("Smith"), std::string::npos);
  EXPECT_TRUE(fake.FileExists("KULVAWIN.SCR"));
}

// A run that recycles a finished game and is then ended in the middle of the turn it was told to
// take ("/UPDATE") keeps the new game: its winner is in the bulletin once, and the next run
// neither recycles it again nor adds him a second time.
TEST_F(RunFlow, RecycledGameIsKeptWhenTheRunEndsDuringTheTurnThatFollows) {
  Configure(Settings{.maxTurns = 30});
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.header.turn = 31;
  Store(state);
  fake.console.onWrite = [this](const std::string& output) {
    if (output.find("The Grim Reaper comes") != std::string::npos) fake.process.endRequested = true;
  };
  EXPECT_EQ(Run({"/UPDATE"}, kQuickDay), 0);
  fake.console.onWrite = nullptr;
  fake.process.endRequested = false;
  EXPECT_TRUE(Logged("[INPT] Dropped carrier! [0:0/0]"));
  EXPECT_EQ(Stored().header.gameNumber, 2);
  EXPECT_EQ(Stored().header.turn, 0);  // the turn itself is left for the next run
  const std::string winners = fake.ReadFile("KULVAWIN.BBS");
  ASSERT_NE(winners.find("Smith"), std::string::npos);
  ASSERT_EQ(Run({"/UPDATE"}, kQuickDay), 0);
  EXPECT_EQ(Stored().header.gameNumber, 2);
  EXPECT_EQ(Stored().header.turn, 1);
  EXPECT_EQ(fake.ReadFile("KULVAWIN.BBS"), winners);
}

// The limit is passed only by a turn after the configured last one.
TEST_F(RunFlow, GameIsRecycledOnlyOnceItsTurnIsPastTheLimit) {
  struct Case {
    int maxTurns;
    std::int16_t turn;
    bool recycled;
  };
  const Case cases[] = {{30, 30, false}, {30, 31, true}, {12, 12, false}, {12, 13, true}};
  for (const Case& c : cases) {
    Configure(Settings{.maxTurns = c.maxTurns});
    std::remove("KULVA.DAT");
    ASSERT_EQ(Run({}, kQuickDay), 0);
    GameState state = Stored();
    state.header.turn = c.turn;
    Store(state);
    ASSERT_EQ(Run({}, kQuickDay), 0);
    state = Stored();
    EXPECT_EQ(state.header.gameNumber, c.recycled ? 2 : 1) << c.maxTurns << " " << c.turn;
    EXPECT_EQ(state.header.turn, c.recycled ? 0 : c.turn) << c.maxTurns << " " << c.turn;
  }
}

// The nightly event ends a game whose leader has exactly the germs to win, and not one a germ
// short of them.
TEST_F(RunFlow, LeaderWinsAtTheThresholdAndNotAGermShort) {
  struct Case {
    int germsShort;
    bool won;
  };
  const Case cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    std::remove("KULVA.DAT");
    std::remove("KULVAWIN.BBS");
    ASSERT_EQ(Run({}, kQuickDay), 0);
    GameState state = Stored();
    PlayerRecord& leader = state.players[0];
    leader.reserve =
        static_cast<std::int16_t>(state.header.winThreshold - leader.onboard - c.germsShort);
    leader.total = static_cast<std::int16_t>(leader.onboard + leader.reserve);
    Store(state);
    ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
    state = Stored();
    EXPECT_EQ(state.header.gameNumber, c.won ? 2 : 1) << c.germsShort;
    EXPECT_EQ(state.header.turn, 1) << c.germsShort;  // the night's turn, of whichever game
    EXPECT_EQ(fake.FileExists("KULVAWIN.BBS"), c.won) << c.germsShort;
  }
}

TEST_F(RunFlow, RecycleOfAGameWithoutPlayersWritesNoWinner) {
  ASSERT_EQ(Run({"/SYSOP", "/RECYCLE"}, " QYQY "), 0);
  EXPECT_EQ(Stored().header.gameNumber, 2);
  EXPECT_FALSE(fake.FileExists("KULVAWIN.BBS"));
}

TEST_F(RunFlow, InitStartsANewGameAndANewLog) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  const std::string before = Log();
  ASSERT_EQ(Run({"/init"}, kQuickDay), 0);
  EXPECT_EQ(Stored().header.gameNumber, 2);
  // The lines of the run before stay.
  EXPECT_EQ(Log().rfind(before + "File Created: Game Init [07-Mar-1991 14:05 0000]\r\n", 0), 0u);
}

TEST_F(RunFlow, ConfigurationPathComesFirstOnTheCommandLine) {
  fake.WriteFile("OTHER.CFG", ConfigFile(Settings{.options = "20"}));
  ASSERT_EQ(Run({}, kQuickDay), 0);
  fake.WriteFile("KULVA.ERR", "");
  ASSERT_EQ(Run({"OTHER.CFG", "ignored", "/Update"}, kQuickDay), 0);
  EXPECT_NE(Log().find("0020] rem="), std::string::npos);
  EXPECT_EQ(Stored().header.turn, 1);
}

// The first argument is the configuration unless it is one of the door's switches, in any case:
// an absolute path is a configuration, and so is an unknown word beginning with "/".
TEST_F(RunFlow, FirstArgumentIsTheConfigurationUnlessItIsASwitch) {
  Configure(Settings{.options = "20"});
  fake.WriteFile("OTHER.CFG", ConfigFile(Settings{.doorMinutes = 7, .options = "20"}));
  const std::string other = fake.directory + "/OTHER.CFG";
  struct Row {
    std::vector<std::string> arguments;
    const char* logged;
  };
  const Row rows[] = {
      {{}, "] rem=15:00.0"},
      {{other}, "] rem=07:00.0"},
      {{"OTHER.CFG", "/update"}, "] rem=07:00.0"},
      {{"/UTF8", "OTHER.CFG"}, "] rem=15:00.0"},
      {{"/utf8"}, "] rem=15:00.0"},
      {{"/Update"}, "] rem=15:00.0"},
      {{"/drop:CALLINFO.BBS", other}, "] rem=15:00.0"},
      {{"/DROP:"}, "] rem=15:00.0"},
      {{"/NOSUCH"}, "[CFGread] Cannot open file [/NOSUCH]."},
      {{"/SYSOPS"}, "[CFGread] Cannot open file [/SYSOPS]."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.empty() ? "" : row.arguments[0]);
    fake.WriteFile("KULVA.ERR", "");
    ASSERT_EQ(Run(row.arguments, kQuickDay), 0);
    EXPECT_NE(Log().find(row.logged), std::string::npos) << Log();
  }
}

// "/DROP:<path>" names the run's drop file in place of configuration line 5, its name looked up
// in lower and upper case and its format told by the name.
TEST_F(RunFlow, DropSwitchNamesTheDropFileOfTheRun) {
  std::filesystem::create_directory("node2");
  fake.WriteFile("node2/door32.sys", "0\n0\n38400\nHost\n1\nDana Real\nDoor Dana\n0\n40\n1\n2\n");
  fake.WriteFile("node2/DORINFO2.DEF", JoinLines({"BBS", "S", "O", "COM0", "0 BAUD,N,8,1", "0",
                                                  "Dora", "Info", "C", "1", "1", "40"}));
  ASSERT_EQ(Run({"/DROP:node2/door32.sys"}, kQuickDay), 0);
  ASSERT_EQ(Run({"/drop:node2/DOOR32.SYS"}, kQuickDay), 0);
  ASSERT_EQ(Run({"/Drop:node2/dorinfo2.def"}, kQuickDay), 0);
  ASSERT_EQ(Run({"/UPDATE"}, kQuickDay), 0);  // configuration line 5 again: CALLINFO.BBS
  GameState stored = Stored();
  EXPECT_EQ(stored.header.playerCount, 3);
  EXPECT_STREQ(stored.players[0].name, "Door Dana");
  EXPECT_STREQ(stored.players[1].name, "Dora Info");
  EXPECT_STREQ(stored.players[2].name, "Smith");
}

// A caller on a telnet socket the host handed over plays his day on it through the telnet
// backend, never on a COM port; the log names the node where a port stands. The status screen
// is drawn, and the sysop's keys read, only when standard output is a terminal.
TEST(RunOnASocket, CallerOnAHandedOverSocketPlaysOnTheTelnetLine) {
  struct Case {
    bool outputIsTerminal;
    bool screenDrawn;
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.outputIsTerminal ? "standard output a terminal" : "standard output a log");
    FakePlatform fake;
    fake.WriteFile("KULVA.CFG", ConfigFile(Settings{.options = "20"}));
    fake.WriteFile("ORVANDE.BYE", "Bye!\r\n");
    fake.WriteFile("door32.sys", "2\n5\n115200\nHost\n1\nTed Net\n\n0\n40\n1\n4\n");
    fake.console.outputIsTerminal = c.outputIsTerminal;
    // Without the screen no sysop watches: what stands at the console is not his key.
    if (!c.screenDrawn) fake.console.Type("\x1b");
    fake.clock.onTick.push_back([&](std::int64_t tick) {
      if (tick == 1) fake.telnet.PeerTypes(" QY ");  // an ordinary day
    });
    std::vector<std::string> arguments = {"kultivax", "/DROP:door32.sys"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    ASSERT_EQ(ExitStatusOf([&] { RunDoor(static_cast<int>(argv.size()), argv.data()); }), 0);
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find("\r\nTed Net [NOD4 115200 07-Mar-1991 14:05 0020] rem="), std::string::npos)
        << log;
    EXPECT_EQ(fake.telnet.calls.front(), "adopt 5");
    EXPECT_EQ(fake.telnet.calls.back(), "close");
    EXPECT_TRUE(fake.serial.calls.empty());
    EXPECT_NE(fake.telnet.sent.find("We now return"), std::string::npos) << fake.telnet.sent;
    EXPECT_EQ(fake.ReadFile("KULVA.DAT").substr(2480, 8), std::string("Ted Net\0", 8));
    bool drawn = fake.console.output.find("Press [ESCAPE] to terminate user.") != std::string::npos;
    EXPECT_EQ(drawn, c.screenDrawn);
    // Without a screen for a sysop to watch, an interrupt can only be the host's.
    EXPECT_EQ(fake.process.breakIsHosts, !c.screenDrawn);
    if (!c.screenDrawn) {
      EXPECT_EQ(fake.console.output, "");
      EXPECT_EQ(fake.console.keys.size(), 1u);
      EXPECT_EQ(log.find("Sysop Termination!!"), std::string::npos);
    }
  }
}

// Where the caller plays and whose an interrupt is: a remote caller plays on his COM port, and
// the interrupt stays the sysop's break only while the status screen is on a terminal; with
// "/STDIO" the caller whose drop file names COM1 plays at the console as a caller without a port
// does, with no status screen, his Ctrl-C a key and an interrupt the host's end request.
TEST_F(RunFlow, StdioSwitchAndTheSysopsScreenDecideTheLineAndTheInterrupt) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool remote;  // the drop file names REMOTE on COM1
    bool outputIsTerminal;
    bool onSerialLine;
    bool breakIsHosts;  // a remote run's interrupt ends it saved
    const char* port;   // in the log's caller line
  };
  const Case cases[] = {
      {"remote, screen on a terminal", {}, true, true, true, false, "COM1"},
      {"remote, screen on no terminal", {}, true, false, true, true, "COM1"},
      {"remote with /STDIO", {"/stdio"}, true, true, false, false, "COM0"},
      {"local", {}, false, true, false, false, "COM1"},
  };
  Configure(Settings{.options = "27"});
  // A remote caller types his day once his line is open.
  bool typed = false;
  fake.clock.onTick.push_back([&](std::int64_t) {
    if (typed || !fake.serial.open) return;
    typed = true;
    fake.serial.PeerTypes(kQuickDay);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Smith", .remote = c.remote}));
    fake.serial = FakeSerial{};
    fake.process = FakeProcess{};
    fake.console.outputIsTerminal = c.outputIsTerminal;
    typed = false;
    ASSERT_EQ(Run(c.arguments, c.onSerialLine ? "" : kQuickDay), 0);
    EXPECT_EQ(fake.serial.calls.empty(), !c.onSerialLine);
    EXPECT_EQ(fake.process.consoleIsCallers, !c.onSerialLine);
    EXPECT_EQ(fake.process.breakIsHosts, c.breakIsHosts);
    bool drawn = fake.console.output.find("Press [ESCAPE] to terminate user.") != std::string::npos;
    EXPECT_EQ(drawn, c.onSerialLine);
    std::string sent = c.onSerialLine ? fake.serial.sent : fake.console.output;
    EXPECT_NE(sent.find("We now return"), std::string::npos) << Log();
    EXPECT_NE(Log().find(std::string("Smith [") + c.port + " "), std::string::npos) << Log();
  }
}

// A line the drop file names that the door cannot take carries no caller: a port the game
// directory does not link as COMn (a host that writes COM1 for every node) or a DOOR32.SYS socket
// that is no open socket (a host that writes -1). The caller is on standard input and output and
// is served as "/STDIO" serves him: no port opened, no status screen, his Ctrl-C a key, his
// silence timed out. Standard error says so once, and so does the run's first log entry, whose
// caller line names his node (COM0 without one).
TEST_F(RunFlow, LineTheDoorCannotTakeServesTheCallerOnStandardInputAndOutput) {
  struct Case {
    const char* name;
    const char* dropFile;
    std::string text;
    bool portLinked;
    bool socketOpen;
    const char* firstEntry;  // the run's first caller line, to its time left, and its message
    const char* told;        // what standard error says of the line
  };
  const std::string door32Rest = "\n115200\nHost\n1\nTed Net\n\n0\n40\n1\n4\n";
  const std::string door32 = "2\n-1" + door32Rest;
  const std::string door32OnHandle5 = "2\n5" + door32Rest;
  const Case cases[] = {
      {"CALLINFO.BBS on COM1, unlinked", "CALLINFO.BBS",
       DropFileText({.name = "Smith", .remote = true, .node = 2}), false, true,
       "Smith [NOD2 9600 07-Mar-1991 14:05 0027] rem=15:00.0\r\n"
       "[BBSread] No COM1 link: caller on standard input and output.\r\n",
       "the game directory has no COM1 link for the drop file's port"},
      {"CALLINFO.BBS on COM3 without a node", "CALLINFO.BBS",
       DropFileText({.name = "Smith", .remote = true, .port = "COM3"}), false, true,
       "Smith [COM0 9600 07-Mar-1991 14:05 0027] rem=15:00.0\r\n"
       "[BBSread] No COM3 link: caller on standard input and output.\r\n",
       "the game directory has no COM3 link for the drop file's port"},
      {"DOOR.SYS on COM1:, unlinked", "DOOR.SYS", DoorSysFileText({.node = "3", .name = "Dora"}),
       false, true,
       "Dora [NOD3 38400 07-Mar-1991 14:05 0027] rem=15:00.0\r\n"
       "[BBSread] No COM1 link: caller on standard input and output.\r\n",
       "the game directory has no COM1 link for the drop file's port"},
      {"DOOR32.SYS socket -1", "DOOR32.SYS", door32, true, true,
       "Ted Net [NOD4 115200 07-Mar-1991 14:05 0027] rem=15:00.0\r\n"
       "[BBSread] Socket -1 is no open socket: caller on standard input and output.\r\n",
       "the DOOR32.SYS socket -1 is no open socket"},
      {"DOOR32.SYS socket 5, closed", "DOOR32.SYS", door32OnHandle5, true, false,
       "Ted Net [NOD4 115200 07-Mar-1991 14:05 0027] rem=15:00.0\r\n"
       "[BBSread] Socket 5 is no open socket: caller on standard input and output.\r\n",
       "the DOOR32.SYS socket 5 is no open socket"},
  };
  Configure(Settings{.options = "27"});
  ASSERT_EQ(Run({}, kQuickDay), 0);  // the game, so that the runs below start no new log
  // The safety net of a run that never times out: his line is cut far past the time-out.
  fake.clock.onTick.push_back([&](std::int64_t tick) {
    if (tick == 100000) fake.console.lost = true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.WriteFile(c.dropFile, c.text);
    fake.WriteFile("KULVA.ERR", "");
    fake.serial = FakeSerial{};
    fake.serial.portLinked = c.portLinked;
    fake.telnet = FakeSerial{};
    fake.telnet.adoptable = c.socketOpen;
    fake.process = FakeProcess{};
    // Past the title his Ctrl-C is a key like any other, and then he is silent.
    ASSERT_EQ(Run({std::string("/DROP:") + c.dropFile}, " \x03"), 0);
    EXPECT_TRUE(fake.serial.calls.empty());
    EXPECT_TRUE(fake.telnet.calls.empty());
    EXPECT_TRUE(fake.process.consoleIsCallers);
    EXPECT_EQ(fake.console.output.find("Press [ESCAPE] to terminate user."), std::string::npos);
    EXPECT_NE(fake.console.output.find("Enter option?"), std::string::npos);
    EXPECT_EQ(Log().rfind(c.firstEntry, 0), 0u) << Log();
    EXPECT_NE(Log().find("\r\n[INPT] Timeout! [10:0/0]\r\n"), std::string::npos) << Log();
    EXPECT_EQ(fake.standardError.text, std::string("kultivax: ") + c.told +
                                           ": the caller is served on standard input and output\n");
  }
}

// The first game of a fresh game directory starts its log, and keeps the line that says where
// the caller on standard input and output came from.
TEST_F(RunFlow, RelayedCallersLineOutlastsTheFirstGamesNewLog) {
  Configure(Settings{.options = "27"});
  fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Smith", .remote = true, .node = 2}));
  fake.serial.portLinked = false;
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_TRUE(fake.FileExists("KULVA.DAT"));
  EXPECT_TRUE(Logged("[BBSread] No COM1 link: caller on standard input and output.")) << Log();
  EXPECT_TRUE(Logged("File Created: Initial [07-Mar-1991 14:05 0027]")) << Log();
}

TEST_F(RunFlow, PlainCallerWhoQuitsAtTheAnsiQuestionSavesNothing) {
  fake.WriteFile("CALLINFO.BBS", DropFile("Smith", 40, "MONO"));
  ASSERT_EQ(Run({}, " xq"), 0);
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
  EXPECT_NE(fake.console.output.find("This program requires ANSI support!"), std::string::npos);
}

TEST_F(RunFlow, MissingConfigurationOrDropFileEndsWithItsLogLineAlone) {
  fake.WriteFile("CALLINFO.BBS", "");
  std::remove("KULVA.CFG");
  ASSERT_EQ(Run({}, ""), 0);
  EXPECT_EQ(Log(),
            "File Created: File missing [07-Mar-1991 14:05 0000]\r\n"
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=00:00.0\r\n"
            "[CFGread] Cannot open file [KULVA.CFG].\r\n");
  EXPECT_EQ(fake.console.output, "");
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot open the configuration file KULVA.CFG (No such file or directory)\n");

  fake.WriteFile("KULVA.CFG", ConfigFile(settings));
  std::remove("CALLINFO.BBS");
  std::remove("KULVA.ERR");
  ASSERT_EQ(Run({}, ""), 0);
  EXPECT_NE(Log().find("[BBSread] Cannot open file [CALLINFO.BBS].  Abort.\r\n"),
            std::string::npos);
  EXPECT_EQ(fake.console.output, "");
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot open the drop file CALLINFO.BBS (No such file or directory)\n");
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));

  // An empty drop file names no caller: the run ends the same way and no slot is taken.
  fake.WriteFile("CALLINFO.BBS", "");
  std::remove("KULVA.ERR");
  ASSERT_EQ(Run({}, ""), 0);
  EXPECT_NE(Log().find("[BBSread] Cannot open file [CALLINFO.BBS].  Abort.\r\n"),
            std::string::npos);
  EXPECT_EQ(fake.console.output, "");
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
}

// A /DROP: path longer than the drop file's field is refused whole, never cut to another file's
// name; one that fits is the drop file of the run.
TEST_F(RunFlow, DropSwitchPathTooLongIsRefusedWithItsReason) {
  const std::string fits(79, 'd');
  ASSERT_EQ(Run({"/DROP:" + fits}, ""), 0);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot open the drop file " + fits + " (No such file or directory)\n");

  std::remove("KULVA.ERR");
  fake.WriteFile(fits.substr(0, 79), DropFile("Cut", 40, "COLOR"));
  ASSERT_EQ(Run({"/DROP:" + fits + "x"}, kQuickDay), 0);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: the drop file path of /DROP: is longer than 79 characters\n");
  EXPECT_TRUE(Logged("[BBSread] Drop file path longer than 79 characters.  Abort."));
  EXPECT_EQ(fake.console.output, "");
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
}

// A caller who sends a stream of refused keys has the first few dozen logged one by one, and the
// rest counted in one line as the run ends; a handful is logged key by key as ever.
TEST_F(RunFlow, InvalidKeysBeyondTheFirstFewDozenAreCountedNotLogged) {
  const std::string refusedLine = "[INPT] Invalid character! [hex 1]\r\n";
  auto Count = [](const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
      ++count;
    return count;
  };
  struct Case {
    int sent;
    int logged;
    const char* summary;
  };
  const Case cases[] = {{5, 5, nullptr},
                        {36, 36, nullptr},
                        {37, 36, "[INPT] Invalid character! [1 more not logged]"},
                        {1000, 36, "[INPT] Invalid character! [964 more not logged]"}};
  for (const Case& c : cases) {
    fake.WriteFile("KULVA.ERR", "");
    // Built by appending: GCC 12 takes " " + std::string(n, c) for an overlapping copy.
    std::string keys(1, ' ');
    keys.append(static_cast<std::size_t>(c.sent), '\x01').append("QY ");
    ASSERT_EQ(Run({}, keys), 0) << c.sent;
    std::string log = Log();
    EXPECT_EQ(Count(log, refusedLine), c.logged) << c.sent;
    EXPECT_EQ(Count(log, "more not logged]"), c.summary ? 1 : 0) << c.sent;
    if (c.summary) {
      // The count comes once the run is over: it is the log's last line.
      std::string last = std::string(c.summary) + "\r\n";
      EXPECT_EQ(log.substr(log.size() - last.size()), last) << c.sent;
    }
  }
}

// A bulletin that cannot be written: the nightly event, which has no caller and whose log no one
// reads at night, also says so on standard error; a caller's run, whose standard error may be
// his line, only logs it.
TEST_F(RunFlow, ReportRunTellsStandardErrorOfABulletinItCannotWrite) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  Configure(Settings{.reportBase = "nodir/KULVARPT"});
  ASSERT_EQ(Run({"/REPORT"}, ""), 0);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot open the bulletin nodir/KULVARPT.BBS (No such file or directory)\n"
            "kultivax: cannot open the bulletin nodir/KULVARPT.SCR (No such file or directory)\n");
  EXPECT_TRUE(Logged("[Report] Cannot open file [nodir/KULVARPT.BBS]."));

  Configure(Settings{.reportBase = "KULVARPT", .winnersBase = "nodir/KULVAWIN"});
  ASSERT_EQ(Run({"/REPORT", "/RECYCLE"}, ""), 0);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot create the bulletin nodir/KULVAWIN.BBS (No such file or directory)\n"
            "kultivax: cannot create the bulletin nodir/KULVAWIN.SCR (No such file or "
            "directory)\n");

  Configure(Settings{.reportBase = "nodir/KULVARPT"});
  fake.WriteFile("KULVA.ERR", "");
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_EQ(fake.standardError.text, "");
  EXPECT_TRUE(Logged("[Report] Cannot open file [nodir/KULVARPT.BBS]."));
}

constexpr const char* kCannotSave =
    "\n\rSORRY!\a Kultivax cannot save the game right now.\n\r"
    "The sysop has been told; please try again later.\n\r";

TEST_F(RunFlow, GameThatCannotBeSavedEndsEveryRunThatWouldSaveBeforeItStarts) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  const std::string stored = fake.ReadFile("KULVA.DAT");
  const std::string report = fake.ReadFile("KULVARPT.BBS");
  struct Case {
    const char* notWritable;
    const char* full;
    const char* standardError;
    const char* logged;
  };
  const Case refusals[] = {
      {".", "",
       "kultivax: cannot save the game: cannot create files in the game directory "
       "(Permission denied)\n",
       "[DBcheck] Cannot create files in the game directory.  Abort.\r\n"
       "[DBcheck] Permission denied"},
      {"KULVA.DAT", "",
       "kultivax: cannot save the game: KULVA.DAT is not writable (Permission denied)\n",
       "[DBcheck] Cannot write file [KULVA.DAT].  Abort.\r\n[DBcheck] Permission denied"},
      {"", ".", "kultivax: cannot save the game: no room on the disk (No space left on device)\n",
       "[DBcheck] No room to save file [KULVA.DAT].  Abort.\r\n"
       "[DBcheck] No space left on device"},
  };
  const std::vector<std::vector<std::string>> runs = {
      {}, {"/SYSOP"}, {"/INIT"}, {"/REPORT", "/UPDATE"}, {"/REPORT", "/INIT"}};
  for (const Case& c : refusals) {
    for (const std::vector<std::string>& arguments : runs) {
      std::string run = std::string(c.notWritable) + c.full;
      for (const std::string& a : arguments) run += " " + a;
      fake.files.notWritable = {c.notWritable};
      fake.files.full = {c.full};
      fake.WriteFile("KULVA.ERR", "");
      EXPECT_EQ(Run(arguments, " QYQY "), 0) << run;
      fake.files.notWritable.clear();
      fake.files.full.clear();
      EXPECT_EQ(fake.standardError.text, c.standardError) << run;
      EXPECT_TRUE(Logged(c.logged)) << run;
      // A caller is told why he goes back at once; the sysop and the nightly event have the line
      // on standard error.
      bool caller = arguments.empty() || arguments[0] == "/INIT";
      EXPECT_EQ(fake.console.output, caller ? kCannotSave : "") << run;
      EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored) << run;
      EXPECT_EQ(fake.ReadFile("KULVARPT.BBS"), report) << run;
    }
  }
  // A remote caller's port is opened to tell him, and closed again.
  fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Smith", .remote = true}));
  fake.files.notWritable = {"."};
  EXPECT_EQ(Run({}, ""), 0);
  EXPECT_EQ(fake.serial.sent, kCannotSave);
  ASSERT_FALSE(fake.serial.calls.empty());
  EXPECT_EQ(fake.serial.calls.back(), "close");
}

// The disk fills before the caller plays, or before the day's turn: the first save fails and ends
// the run, and the game and the bulletins stay as they are stored.
TEST_F(RunFlow, SaveThatFailsLeavesTheBulletinsAsTheyWere) {
  struct Case {
    std::vector<std::string> arguments;
    const char* keys;
    bool farewell;
  };
  const Case cases[] = {{{}, " D5\r10\rQY ", false},  // his admission's save ends the run
                        {{"/UPDATE"}, kQuickDay, false},
                        {{"/REPORT", "/UPDATE"}, "", false}};
  for (const Case& c : cases) {
    std::string run = c.arguments.empty() ? "caller" : c.arguments[0];
    std::remove("KULVA.DAT");
    ASSERT_EQ(Run({}, kQuickDay), 0);
    const std::string stored = fake.ReadFile("KULVA.DAT");
    const std::string plain = fake.ReadFile("KULVARPT.BBS");
    const std::string ansi = fake.ReadFile("KULVARPT.SCR");
    fake.WriteFile("KULVA.ERR", "");
    fake.files.full = {"KULVA.NEW"};
    EXPECT_EQ(Run(c.arguments, c.keys), 0) << run;
    fake.files.full.clear();
    EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored) << run;
    EXPECT_EQ(fake.ReadFile("KULVARPT.BBS"), plain) << run;
    EXPECT_EQ(fake.ReadFile("KULVARPT.SCR"), ansi) << run;
    EXPECT_TRUE(
        Logged("[DBwrit] Cannot open file [KULVA.DAT].  Aborting\r\n"
               "[DBwrit] No space left on device"))
        << run;
    EXPECT_EQ(fake.console.output.find("We now return") != std::string::npos, c.farewell) << run;
  }
  // With room again the same deposit is saved and reported.
  ASSERT_EQ(Run({}, " D5\r10\rQY "), 0);
  EXPECT_EQ(Stored().board[5][10].owner, 0);
  EXPECT_NE(fake.ReadFile("KULVARPT.SCR"), "");
}

TEST_F(RunFlow, ReportAloneReadsTheGameWithoutCheckingItCanBeSaved) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  std::remove("KULVARPT.BBS");
  fake.files.notWritable = {"KULVA.DAT"};
  EXPECT_EQ(Run({"/REPORT"}, ""), 0);
  EXPECT_EQ(fake.standardError.text, "");
  EXPECT_TRUE(fake.FileExists("KULVARPT.BBS"));
}

TEST_F(RunFlow, OnlyAnExactHelpOrVersionFirstIsAnswered) {
  const std::vector<std::vector<std::string>> taken = {
      {"--Help"}, {"-H"}, {"-help"}, {"--version2"}, {"/SYSOP", "--help"}};
  for (const std::vector<std::string>& arguments : taken) {
    std::remove("KULVA.ERR");
    ASSERT_EQ(Run(arguments, " QYQY "), 0) << arguments[0];
    EXPECT_EQ(fake.console.output.find("Usage: kultivax"), std::string::npos) << arguments[0];
    if (arguments[0][0] == '/') {
      EXPECT_NE(fake.console.output.find("Enter option?"), std::string::npos);
    } else {
      EXPECT_TRUE(Logged("[CFGread] Cannot open file [" + arguments[0] + "]."));
    }
  }
  for (const char* help : {"--help", "-h", "/?"}) {
    ASSERT_EQ(Run({help, "/SYSOP"}, " QYQY "), 0);
    EXPECT_EQ(fake.console.output.rfind("Usage: kultivax", 0), 0u) << help;
    EXPECT_EQ(fake.console.output.find("Enter option?"), std::string::npos) << help;
  }
}

TEST_F(RunFlow, ReportSwitchRewritesTheGameReportAndEnds) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  std::remove("KULVARPT.BBS");
  std::remove("KULVARPT.SCR");
  std::string before = fake.ReadFile("KULVA.DAT");
  ASSERT_EQ(Run({"/REPORT"}, ""), 0);
  EXPECT_TRUE(fake.FileExists("KULVARPT.BBS"));
  EXPECT_TRUE(fake.FileExists("KULVARPT.SCR"));
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), before);
  EXPECT_EQ(fake.console.output, "");
}

TEST_F(RunFlow, ReportWithUpdateTakesTheDailyTurnWithoutACaller) {
  Configure(Settings{.playsPerDay = 3});
  ASSERT_EQ(Run({}, kQuickDay), 0);
  ASSERT_EQ(Run({"/report", "/update"}, ""), 0);
  GameState state = Stored();
  EXPECT_EQ(state.header.turn, 1);
  EXPECT_EQ(state.players[0].playsLeft, 3);
  EXPECT_NE(fake.ReadFile("KULVARPT.BBS").find("Turn: 1"), std::string::npos);
  EXPECT_EQ(fake.console.output.find("Enter option?"), std::string::npos);
}

TEST_F(RunFlow, ReportWithUpdateEndsAFinishedGameFirst) {
  Configure(Settings{.maxTurns = 30});
  ASSERT_EQ(Run({}, kQuickDay), 0);
  GameState state = Stored();
  state.header.turn = 40;
  Store(state);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  state = Stored();
  EXPECT_EQ(state.header.gameNumber, 2);
  EXPECT_EQ(state.header.turn, 1);  // the new game took the night's turn
  EXPECT_TRUE(Logged("Game Recycled!"));
  EXPECT_NE(fake.ReadFile("KULVAWIN.BBS").find("Smith"), std::string::npos);
}

TEST_F(RunFlow, ReportWithRecycleSavesTheNewGame) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  ASSERT_EQ(Run({"/REPORT", "/RECYCLE"}, ""), 0);
  EXPECT_EQ(Stored().header.gameNumber, 2);
  EXPECT_NE(fake.ReadFile("KULVARPT.BBS").find("Game: 2   Turn: 0"), std::string::npos);
}

TEST_F(RunFlow, EverySaveOfARunLeavesTheOldGameOrANewOneWhole) {
  ASSERT_EQ(Run({}, kQuickDay), 0);
  const std::string old = fake.ReadFile("KULVA.DAT");
  // A clean run with a maintenance saves twice; note every version it stores.
  std::vector<std::string> versions{old};
  fake.files.beforeRename = [&](const char* from, const char*) {
    versions.push_back(fake.ReadFile(from));
  };
  fake.files.operations = 0;
  ASSERT_EQ(Run({"/UPDATE"}, kQuickDay), 0);
  const int operations = fake.files.operations;
  ASSERT_GE(versions.size(), 3u);
  fake.files.beforeRename = nullptr;
  for (int failAt = 1; failAt <= operations; ++failAt) {
    fake.WriteFile("KULVA.DAT", old);
    fake.files.operations = 0;
    fake.files.failAt = failAt;
    EXPECT_EQ(Run({"/UPDATE"}, kQuickDay), 0) << failAt;
    fake.files.failAt = 0;
    // A failed read of the configuration changes what the run does, so the game stored may
    // be one the clean run never made; it must still be a whole game.
    std::string after = fake.ReadFile("KULVA.DAT");
    bool known = false;
    for (const std::string& version : versions) known = known || after == version;
    if (!known) {
      GameState state = Stored();
      EXPECT_EQ(state.header.gameNumber, 1) << "operation " << failAt;
    }
    EXPECT_FALSE(fake.FileExists("KULVA.NEW")) << "operation " << failAt;
  }
}

}  // namespace
}  // namespace kx::testing

namespace kx::testing {
namespace {

// Another node's run holds the game while these runs start.
class RunBesideAnotherNode : public RunFlow {
 protected:
  void SetUp() override {
    RunFlow::SetUp();
    ASSERT_EQ(otherNode->TryLock(kGameLockFile), platform::LockResult::kTaken);
  }
  // The other node's run ends once `ticks` have passed.
  void OtherNodeEndsAfter(std::int64_t ticks) {
    fake.clock.onTick.push_back([this, ticks](std::int64_t now) {
      if (now == ticks) otherNode->Unlock(kGameLockFile);
    });
  }
  std::unique_ptr<platform::FileSystem> otherNode = platform::NewSystemFileSystem();
};

// The caller is told, presses a key and is back at the BBS a few seconds later: the game, the
// bulletins and his slot are as the other node left them, and the log names him.
TEST_F(RunBesideAnotherNode, CallerIsToldTheGameIsInUseAndNothingIsWritten) {
  std::int64_t toldAt = -1;
  fake.console.onWrite = [&](const std::string& out) {
    if (toldAt < 0 && out.find("checking whether the game is free") != std::string::npos)
      toldAt = fake.clock.totalTicks;
  };
  ASSERT_EQ(Run({}, "x"), 0);
  fake.console.onWrite = nullptr;
  EXPECT_EQ(toldAt, 0) << "the caller is told before the door waits";
  const std::string& out = fake.console.output;
  EXPECT_EQ(out.rfind("\n\rOne moment: Kultivax is checking whether the game is free...\n\r", 0),
            0u)
      << out;
  const std::string refusal =
      "SORRY!\x1b[0m\a Kultivax is being played on another node right now.\n\r"
      "Please try again in a few minutes.\n\r";
  std::size_t sorry = out.find(refusal);
  ASSERT_NE(sorry, std::string::npos) << out;
  // Every line of the refusal, its colours left out, fits an 80-column screen.
  for (std::size_t start = sorry, end; (end = out.find("\n\r", start)) != std::string::npos;
       start = end + 2) {
    std::string line = std::regex_replace(out.substr(start, end - start),
                                          std::regex("\x1b\\[[0-9;]*[A-Za-z]|\a"), "");
    EXPECT_LT(line.size(), 80u) << line;
  }
  EXPECT_NE(fake.console.output.find("key to continue..."), std::string::npos);
  EXPECT_EQ(fake.console.output.find("Kultivax\x1b"), std::string::npos);  // no title
  EXPECT_TRUE(fake.console.keys.empty());
  EXPECT_TRUE(Logged("Game in use on another node"));
  EXPECT_NE(Log().find("\r\nSmith ["), std::string::npos);
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
  EXPECT_FALSE(fake.FileExists("KULVARPT.BBS"));
  EXPECT_GE(fake.clock.totalTicks, kCallerLockWaitTicks);
  EXPECT_LT(fake.clock.totalTicks, kCallerLockWaitTicks + 20);
}

TEST_F(RunBesideAnotherNode, RunThatIsJustEndingIsWaitedFor) {
  OtherNodeEndsAfter(40);
  ASSERT_EQ(Run({}, kQuickDay), 0);
  EXPECT_EQ(fake.console.output.find("another node"), std::string::npos);
  EXPECT_STREQ(Stored().players[0].name, "Smith");
}

// Another node plays flat out: it lets go of the game after each command and takes it again
// before the next tick. A newcomer who waits for the game as a command does is handed it at its
// first letting go; one who only looked now and then would find it held for good.
TEST_F(RunBesideAnotherNode, NewcomerGetsInBetweenTheCommandsOfANodePlayingFlatOut) {
  fake.files.duringLockWait = [this](const char*) { otherNode->Unlock(kGameLockFile); };
  fake.clock.onTick.push_back([this](std::int64_t) { otherNode->TryLock(kGameLockFile); });
  ASSERT_EQ(Run({}, kQuickDay), 0);
  fake.files.duringLockWait = nullptr;
  EXPECT_EQ(fake.console.output.find("being played on another node"), std::string::npos);
  EXPECT_FALSE(Logged("Game in use on another node"));
  EXPECT_STREQ(Stored().players[0].name, "Smith");
  EXPECT_LT(fake.clock.totalTicks, 18);
}

// The nightly event waits for a caller who is still playing, then takes its turn.
TEST_F(RunBesideAnotherNode, NightlyEventWaitsForTheGame) {
  OtherNodeEndsAfter(20 * 60 * 18);  // about twenty minutes
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  EXPECT_EQ(Stored().header.turn, 1);
  EXPECT_GE(fake.clock.totalTicks, 20 * 60 * 18);
}

// The nightly event ended by the host (SIGTERM, SIGHUP) while it waits for the game: it has no
// caller and no carrier, so it logs neither; it says on standard error that nothing was done.
TEST_F(RunBesideAnotherNode, NightlyEventEndedWhileWaitingLogsNoCallerAndNoCarrier) {
  otherNode->Unlock(kGameLockFile);
  ASSERT_EQ(Run({}, kQuickDay), 0);
  const std::string before = fake.ReadFile("KULVA.DAT");
  const std::string log = Log();
  ASSERT_EQ(otherNode->TryLock(kGameLockFile), platform::LockResult::kTaken);
  for (bool hangup : {false, true}) {
    fake.clock.onTick.clear();
    fake.clock.totalTicks = 0;
    fake.clock.onTick.push_back([this, hangup](std::int64_t now) {
      if (now != 10 * 18) return;
      if (hangup) fake.process.hangup = true;
      if (!hangup) fake.process.endRequested = true;
    });
    ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
    fake.process.hangup = fake.process.endRequested = false;
    EXPECT_EQ(fake.standardError.text,
              "kultivax: the game is in use on another node; waiting up to an hour for it\n"
              "kultivax: ended by a signal before the game was read; nothing was done\n")
        << hangup;
    EXPECT_EQ(Log(), log) << hangup;
    EXPECT_EQ(fake.ReadFile("KULVA.DAT"), before);
  }
}

TEST_F(RunBesideAnotherNode, NightlyEventGivesUpAfterAnHourWithoutTouchingTheGame) {
  otherNode->Unlock(kGameLockFile);
  ASSERT_EQ(Run({}, kQuickDay), 0);
  std::string before = fake.ReadFile("KULVA.DAT");
  std::string report = fake.ReadFile("KULVARPT.BBS");
  ASSERT_EQ(otherNode->TryLock(kGameLockFile), platform::LockResult::kTaken);
  fake.clock.totalTicks = 0;
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), before);
  EXPECT_EQ(fake.ReadFile("KULVARPT.BBS"), report);
  EXPECT_TRUE(Logged("[REPORT] Game in use on another node for an hour.  Nothing done"));
  EXPECT_GE(fake.clock.totalTicks, kEventLockWaitTicks);
}

}  // namespace
}  // namespace kx::testing
