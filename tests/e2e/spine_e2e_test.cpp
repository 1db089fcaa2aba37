// The real program in a temporary game directory, fed its keys on standard input as a BBS that
// hands the caller over would: what it leaves on disk and says on standard error, that a kill
// never damages the game, and a directory where the game cannot be saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "session/help.h"
#include "session/version.h"
#include "support/game_files.h"

namespace {

const std::string kConfig = kx::testing::ConfigFileText({.options = "3F"});

class GameDirectory : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { game.Write(name, bytes); }
  std::string Read(const std::string& name) { return game.Read(name); }
  bool Exists(const std::string& name) { return game.Exists(name); }

  // Starts the program in the game directory with `keys` as its standard input; its standard
  // output goes to ".out", its standard error to ".err". A `wrapper` (such as setpriv and its
  // options) runs the program when given.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& keys,
              const std::vector<std::string>& wrapper = {}, const char* program = KX_BINARY) {
    Write(".keys", keys);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int in = open(".keys", O_RDONLY);
      int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(const_cast<char*>(program));
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Runs the program to its end and returns its exit status (-1 when it did not exit).
  int Run(const std::vector<std::string>& arguments, const std::string& keys,
          const std::vector<std::string>& wrapper = {}, const char* program = KX_BINARY) {
    int status = 0;
    waitpid(Start(arguments, keys, wrapper, program), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The names in the game directory but the test's own (".keys", ".out", ".err").
  std::set<std::string> Listing() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (name[0] != '.') names.insert(name);
    }
    return names;
  }

  kx::testing::TempGameDirectory game;
  const std::string& dir = game.Path();
};

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A whole game: 4100 bytes whose counts and owners are in range.
bool IsWholeGame(const std::string& bytes) {
  if (bytes.size() != 4100) return false;
  if (Word(bytes, 8) < 0 || Word(bytes, 8) > 27) return false;
  for (std::size_t cell = 0; cell < 615; ++cell) {
    std::int16_t owner = Word(bytes, 20 + cell * 4 + 2);
    if (owner < -1 || owner > 26) return false;
  }
  return true;
}

TEST_F(GameDirectory, WithoutAConfigurationTheRunLeavesOnlyItsLogLine) {
  EXPECT_EQ(Run({}, ""), 0);
  std::string log = Read("KULVA.ERR");
  EXPECT_NE(log.find("File Created: File missing ["), std::string::npos);
  EXPECT_NE(log.find("\r\nUNKNOWN [COM1 2400 "), std::string::npos);
  EXPECT_NE(log.find("] rem=00:00.0\r\n[CFGread] Cannot open file [KULVA.CFG].\r\n"),
            std::string::npos);
  EXPECT_EQ(Read(".out"), "");
  EXPECT_EQ(Read(".err"),
            "kultivax: cannot open the configuration file KULVA.CFG (No such file or directory)\n");
  EXPECT_FALSE(Exists("KULVA.DAT"));
}

TEST_F(GameDirectory, FirstSysopRunCreatesTheGameAndItsLog) {
  Write("KULVA.CFG", kConfig);
  EXPECT_EQ(Run({"/SYSOP"}, " QYQY  "), 0);
  std::string game = Read("KULVA.DAT");
  ASSERT_TRUE(IsWholeGame(game));
  EXPECT_EQ(game.substr(0, 4), std::string("\x8F\xC2\x35\x3F", 4));
  EXPECT_EQ(Word(game, 4), 1);  // game 1
  EXPECT_EQ(Word(game, 6), 0);  // turn 0
  EXPECT_EQ(Word(game, 8), 1);  // the sysop's slot
  EXPECT_EQ(game.substr(2480, 10), std::string("Sysop Sam\0", 10));
  for (int slot = 1; slot < 27; ++slot)
    EXPECT_EQ(game.substr(2480 + slot * 60, 5), std::string("Who?\0", 5)) << slot;
  EXPECT_EQ(Read("KULVA.ERR").rfind("File Created: Initial [", 0), 0u);
  EXPECT_TRUE(Exists("KULVARPT.BBS"));
  EXPECT_TRUE(Exists("KULVARPT.SCR"));
}

TEST_F(GameDirectory, KillingTheProgramNeverLeavesADamagedGame) {
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/SYSOP"}, " QYQY  "), 0);
  for (int attempt = 0; attempt < 40; ++attempt) {
    pid_t pid = Start({"/SYSOP", "/UPDATE"}, " QYQY  ");
    usleep(static_cast<useconds_t>(200 * attempt));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(IsWholeGame(Read("KULVA.DAT"))) << "killed after " << 200 * attempt << " us";
  }
}

std::string LocalDropFile(const char* name) {
  return kx::testing::DropFileText({.name = name});
}

void PutWord(std::string& bytes, std::size_t at, std::int16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

class TurnedAway : public GameDirectory {
 protected:
  void SetUp() override {
    Write("KULVA.CFG", kx::testing::ConfigFileText({.playsPerDay = 1, .options = "3F"}));
    Write("CALLINFO.BBS", LocalDropFile("Local Lou"));
    ASSERT_EQ(Run({}, " QY "), 0);  // Lou's first play of the day
  }
};

TEST_F(TurnedAway, CallerOverHisPlaysIsRefusedWithTheCountLowered) {
  ASSERT_EQ(Word(Read("KULVA.DAT"), 2480 + 50), 0);
  EXPECT_EQ(Run({}, " "), 0);
  EXPECT_NE(Read(".out").find("You have used your plays for today.  See you again tomorrow!"),
            std::string::npos);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nPlay Limit Exceeded\r\n"), std::string::npos);
  EXPECT_EQ(Word(Read("KULVA.DAT"), 2480 + 50), -1);
}

TEST_F(TurnedAway, CallerWhoseGermsAreGoneIsRefused) {
  std::string game = Read("KULVA.DAT");
  PutWord(game, 2480 + 46, 0);  // reserve
  PutWord(game, 2480 + 48, 0);  // total
  Write("KULVA.DAT", game);
  EXPECT_EQ(Run({}, " "), 0);
  EXPECT_NE(Read(".out").find("You have been wiped out! Better luck next game."),
            std::string::npos);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nPlayer eliminated\r\n"), std::string::npos);
}

TEST_F(TurnedAway, FullGameSendsThe28thCallerAwayWithoutSaving) {
  std::string game = Read("KULVA.DAT");
  PutWord(game, 8, 27);
  for (int slot = 1; slot < 27; ++slot) {
    std::string name = "Player " + std::to_string(slot);
    game.replace(2480 + slot * 60, name.size() + 1, name + '\0');
  }
  Write("KULVA.DAT", game);
  Write("CALLINFO.BBS", LocalDropFile("Newcomer Ned"));
  EXPECT_EQ(Run({}, " "), 0);
  EXPECT_NE(Read(".out").find("SORRY!"), std::string::npos);
  EXPECT_NE(Read(".out").find("The current game is full.  Please try again later."),
            std::string::npos);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nGame full\r\n"), std::string::npos);
  EXPECT_EQ(Read("KULVA.DAT"), game);
}

TEST_F(GameDirectory, MissingDropFileEndsTheRunWithItsLogLineAndNothingShown) {
  Write("KULVA.CFG", kConfig);
  EXPECT_EQ(Run({}, " QY "), 0);
  EXPECT_NE(Read("KULVA.ERR").find("\r\n[BBSread] Cannot open file [CALLINFO.BBS].  Abort.\r\n"),
            std::string::npos);
  EXPECT_EQ(Read(".out"), "");
  EXPECT_EQ(Read(".err"),
            "kultivax: cannot open the drop file CALLINFO.BBS (No such file or directory)\n");
  EXPECT_FALSE(Exists("KULVA.DAT"));
}

TEST_F(GameDirectory, PortThatCannotBeOpenedEndsTheRunUnsaved) {
  Write("KULVA.CFG", kConfig);
  Write("CALLINFO.BBS", kx::testing::DropFileText({.name = "Remote Rita", .remote = true}));
  ASSERT_EQ(symlink("/nonexistent/ttyS0", (dir + "/COM1").c_str()), 0);
  EXPECT_EQ(Run({}, " QY "), 0);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nCOM1 comm port failure [2:0/0]\r\n"), std::string::npos);
  EXPECT_EQ(Read(".err"),
            "kultivax: cannot open the caller's port COM1 (COM1: No such file or directory)\n");
  EXPECT_FALSE(Exists("KULVA.DAT"));
}

TEST_F(GameDirectory, PlainCallerWhoQuitsAtTheAnsiQuestionSavesNothing) {
  Write("KULVA.CFG", kConfig);
  Write("CALLINFO.BBS", kx::testing::DropFileText({.name = "Plain Pete", .colour = "MONO"}));
  EXPECT_EQ(Run({}, " xq"), 0);
  EXPECT_NE(Read(".out").find("Do you want to [C]ontinue or [Q]uit?  "), std::string::npos);
  EXPECT_EQ(Read(".out").find('\x1b'), std::string::npos);
  EXPECT_FALSE(Exists("KULVA.DAT"));
}

TEST_F(GameDirectory, GameThatCannotBeSavedIsKeptAsItWas) {
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/SYSOP"}, " QYQY  "), 0);
  std::string before = Read("KULVA.DAT");
  ASSERT_EQ(mkdir((dir + "/KULVA.NEW").c_str(), 0755), 0);  // the save's copy cannot be made
  EXPECT_EQ(Run({"/SYSOP", "/UPDATE"}, " QYQY  "), 0);
  EXPECT_EQ(Read("KULVA.DAT"), before);
  EXPECT_NE(Read("KULVA.ERR").find("\r\n[DBwrit] Cannot open file [KULVA.DAT].  Aborting\r\n"),
            std::string::npos);
  EXPECT_EQ(Read(".err"), "kultivax: cannot save the game in KULVA.DAT (Is a directory)\n");
}

TEST_F(GameDirectory, SysopPlaysTheMenuTwice) {
  Write("KULVA.CFG", kConfig);
  EXPECT_EQ(Run({"/SYSOP"}, " QYQY  "), 0);
  std::string out = Read(".out");
  std::size_t first = out.find("Return to BBS?");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("Return to BBS?", first + 1), std::string::npos);
  EXPECT_NE(out.find("We now return"), std::string::npos);
}

TEST_F(GameDirectory, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  struct Case {
    const char* argument;
    std::string answer;
  };
  const Case cases[] = {{"--help", kx::kHelpText},
                        {"-h", kx::kHelpText},
                        {"/?", kx::kHelpText},
                        {"--version", std::string("kultivax ") + kx::kProgramVersion + "\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run({c.argument, "/SYSOP"}, ""), 0) << c.argument;
    EXPECT_EQ(Read(".out"), c.answer) << c.argument;
    EXPECT_EQ(Read(".err"), "") << c.argument;
    EXPECT_TRUE(Listing().empty()) << c.argument;  // no log of a configuration not found
  }
  EXPECT_NE(std::string(kx::kProgramVersion).find_first_of("0123456789"), std::string::npos);
  // The help fits one screen of 80 by 24 with the shell's prompt under it.
  std::string help = kx::kHelpText;
  int lines = 0;
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines)
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
  EXPECT_LE(lines, 23);
  EXPECT_EQ(help.back(), '\n');
}

TEST_F(GameDirectory, ReportWithoutAGameSaysSoAndLeavesTheDirectoryAsItWas) {
  for (bool configured : {false, true}) {
    if (configured) Write("KULVA.CFG", kConfig);
    std::set<std::string> before = Listing();
    EXPECT_EQ(Run({"/REPORT"}, ""), 0);
    EXPECT_EQ(Read(".err"),
              "kultivax: there is no game here yet (no KULVA.DAT); nothing was written\n");
    EXPECT_EQ(Read(".out"), "");
    EXPECT_EQ(Listing(), before) << (configured ? "with" : "without") << " KULVA.CFG";
  }
}

// The nightly event killed by its host (a termination or a hang-up) while another node holds the
// game: it had no caller, so the log gains no caller line and no dropped carrier; standard error
// says it was ended, and the game is as it was.
TEST_F(GameDirectory, NightlyEventEndedWhileWaitingForTheGameLogsNothing) {
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  const std::string game = Read("KULVA.DAT");
  const std::string log = Read("KULVA.ERR");
  int held = open((dir + "/KULVA.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // another node's run plays
  for (int signal : {SIGTERM, SIGHUP}) {
    Write(".err", "");
    pid_t pid = Start({"/REPORT", "/UPDATE"}, "");
    for (int waited = 0; Read(".err").find("waiting") == std::string::npos && waited < 5000;
         waited += 10)
      usleep(10000);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal;
    EXPECT_EQ(Read(".err"),
              "kultivax: the game is in use on another node; waiting up to an hour for it\n"
              "kultivax: ended by a signal before the game was read; nothing was done\n")
        << signal;
    EXPECT_EQ(Read("KULVA.ERR"), log) << signal;
    EXPECT_EQ(Read("KULVA.DAT"), game) << signal;
  }
  close(held);
}

// The door run as an unprivileged account, as a BBS runs it: through setpriv when the tests run
// as root (whom the system lets write anything), else as the tester himself. The program is
// copied where that account can run it.
class Unprivileged : public GameDirectory {
 protected:
  void SetUp() override {
    program = programDirectory.Path() + "/kultivax";
    std::filesystem::copy_file(KX_BINARY, program);
    ASSERT_EQ(chmod(programDirectory.Path().c_str(), 0755), 0);
    if (geteuid() == 0)
      wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  int RunUnprivileged(const std::vector<std::string>& arguments, const std::string& keys) {
    return Run(arguments, keys, wrapper, program.c_str());
  }
  mode_t Mode(const std::string& name) {
    struct stat info {};
    stat((dir + "/" + name).c_str(), &info);
    return info.st_mode & 0777;
  }

  kx::testing::TempGameDirectory programDirectory;
  std::string program;
  std::vector<std::string> wrapper;
};

TEST_F(Unprivileged, GameThatCannotBeSavedEndsTheRunBeforeTheTitle) {
  struct Case {
    const char* what;
    mode_t directoryMode;
    mode_t databaseMode;
    std::vector<std::string> arguments;
    const char* standardError;
    const char* logged;
    const char* screen;  // no title: at most the caller's word that the game cannot be saved
  };
  const Case cases[] = {
      {"directory not writable",
       0555,
       0666,
       {},
       "kultivax: the event log KULVA.ERR cannot be written (Permission denied)\n"
       "kultivax: cannot save the game: cannot create files in the game directory "
       "(Permission denied)\n",
       nullptr,
       "\n\rSORRY!\a Kultivax cannot save the game right now.\n\r"
       "The sysop has been told; please try again later.\n\r"},
      {"KULVA.DAT made read-only",
       0777,
       0444,
       {"/SYSOP"},
       "kultivax: cannot save the game: KULVA.DAT is not writable (Permission denied)\n",
       "\r\n[DBcheck] Cannot write file [KULVA.DAT].  Abort.\r\n",
       ""},
      {"nightly turn, KULVA.DAT read-only",
       0777,
       0444,
       {"/REPORT", "/UPDATE"},
       "kultivax: cannot save the game: KULVA.DAT is not writable (Permission denied)\n",
       "\r\n[DBcheck] Cannot write file [KULVA.DAT].  Abort.\r\n",
       ""},
  };
  Write("KULVA.CFG", kConfig);
  Write("CALLINFO.BBS", LocalDropFile("Local Lou"));
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);  // the game, made by the sysop
  const std::string stored = Read("KULVA.DAT");
  for (const Case& c : cases) {
    std::filesystem::remove(dir + "/KULVA.ERR");
    ASSERT_EQ(chmod((dir + "/KULVA.DAT").c_str(), c.databaseMode), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.directoryMode), 0);
    std::set<std::string> before = Listing();
    EXPECT_EQ(RunUnprivileged(c.arguments, " QYQY  "), 0) << c.what;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(Read(".err"), c.standardError) << c.what;
    EXPECT_EQ(Read(".out"), c.screen) << c.what;
    EXPECT_EQ(Read("KULVA.DAT"), stored) << c.what;
    EXPECT_EQ(Mode("KULVA.DAT"), c.databaseMode) << c.what;
    if (c.logged) {
      EXPECT_NE(Read("KULVA.ERR").find(c.logged), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(Listing(), before) << c.what;  // not even a log could be written
    }
  }
}

TEST_F(Unprivileged, SaveKeepsThePermissionBitsTheSysopGaveTheGame) {
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  for (const char* shared : {"KULVA.DAT", "KULVA.ERR", "KULVARPT.BBS", "KULVARPT.SCR"})
    ASSERT_EQ(chmod((dir + "/" + shared).c_str(), 0666), 0);  // shared with the BBS's group
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(RunUnprivileged({"/REPORT", "/UPDATE"}, ""), 0);
  EXPECT_EQ(Read(".err"), "");
  EXPECT_EQ(Word(Read("KULVA.DAT"), 6), 2);  // the second turn was saved
  EXPECT_EQ(Mode("KULVA.DAT"), 0666u);
}

// The sysop shares the game with the BBS's account through a group that is not the account's
// own (the game root's, group B, mode 0660; the account in groups A and B): a save by the
// account keeps group B. Only root can give the account its groups.
TEST_F(Unprivileged, SaveKeepsTheGroupTheAccountSharesWithTheSysop) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the door in two groups";
  constexpr gid_t kOwnGroup = 47101;
  constexpr gid_t kSharedGroup = 47102;
  wrapper = {"setpriv", "--reuid=65534", "--regid=47101", "--groups=47101,47102", "--"};
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  ASSERT_EQ(chown(dir.c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0770), 0);
  for (const std::string& name : Listing()) {
    ASSERT_EQ(chown((dir + "/" + name).c_str(), 0, kSharedGroup), 0);
    ASSERT_EQ(chmod((dir + "/" + name).c_str(), 0660), 0);
  }
  EXPECT_EQ(RunUnprivileged({"/REPORT", "/UPDATE"}, ""), 0);
  EXPECT_EQ(Read(".err"), "");
  EXPECT_EQ(Word(Read("KULVA.DAT"), 6), 2);  // the second turn was saved
  struct stat saved {};
  ASSERT_EQ(stat((dir + "/KULVA.DAT").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, 65534u);  // the account's now
  EXPECT_NE(saved.st_gid, kOwnGroup);
  EXPECT_EQ(saved.st_gid, kSharedGroup);
  EXPECT_EQ(Mode("KULVA.DAT"), 0660u);
}

// The nightly event cannot write its bulletins into the BBS's bulletin directory: cron mails its
// standard error to the sysop, so it says so there as well as in the log, and the turn is saved.
TEST_F(Unprivileged, NightlyEventTellsStandardErrorOfABulletinItCannotWrite) {
  std::string config = kx::testing::ConfigFileText({.reportBase = "bulletins/KULVARPT"});
  Write("KULVA.CFG", config);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  ASSERT_EQ(Read(".err"),
            "kultivax: cannot open the bulletin bulletins/KULVARPT.BBS (No such file or "
            "directory)\n"
            "kultivax: cannot open the bulletin bulletins/KULVARPT.SCR (No such file or "
            "directory)\n");
  ASSERT_EQ(mkdir((dir + "/bulletins").c_str(), 0555), 0);  // the BBS's, not the door's
  for (const char* shared : {"KULVA.DAT", "KULVA.ERR"})
    ASSERT_EQ(chmod((dir + "/" + shared).c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(RunUnprivileged({"/REPORT", "/UPDATE"}, ""), 0);
  EXPECT_EQ(Read(".err"),
            "kultivax: cannot open the bulletin bulletins/KULVARPT.BBS (Permission denied)\n"
            "kultivax: cannot open the bulletin bulletins/KULVARPT.SCR (Permission denied)\n");
  std::string log = Read("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[Report] Cannot open file [bulletins/KULVARPT.BBS].\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(Word(Read("KULVA.DAT"), 6), 2);  // the turn is saved all the same
}

// The sysop follows the README: the game directory is the BBS account's, and his nightly event
// or a "/SYSOP" run is started by root. Every file those runs replace stays the account's, so the
// BBS's next caller plays.
TEST_F(Unprivileged, RootsRunsLeaveTheGameToTheAccountThatOwnsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run as another account";
  Write("KULVA.CFG", kx::testing::ConfigFileText({.options = "7F"}));  // with the web pages
  Write("CALLINFO.BBS", LocalDropFile("Local Lou"));
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  for (const std::string& name :
       {std::string(), std::string("/KULVA.CFG"), std::string("/CALLINFO.BBS")})
    ASSERT_EQ(chown((dir + name).c_str(), 65534, 65534), 0) << name;
  ASSERT_EQ(RunUnprivileged({"/REPORT", "/UPDATE"}, ""), 0);  // the BBS's account makes the game
  ASSERT_EQ(Read(".err"), "");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/REPORT", "/UPDATE"}, std::vector<std::string>{"/SYSOP"}}) {
    std::string run = arguments[0];
    EXPECT_EQ(Run(arguments, " QYQY  "), 0) << run;  // as root
    EXPECT_EQ(Read(".err"), "") << run;
    for (const char* name : {"KULVA.DAT", "KULVARPT.HTM", "KULVARPT.BBS", "KULVA.ERR"}) {
      struct stat info {};
      ASSERT_EQ(stat((dir + "/" + name).c_str(), &info), 0) << run << " " << name;
      EXPECT_EQ(info.st_uid, 65534u) << run << " " << name;
      EXPECT_EQ(info.st_gid, 65534u) << run << " " << name;
    }
  }
  EXPECT_EQ(RunUnprivileged({}, " QY "), 0);
  EXPECT_EQ(Read(".err"), "");
  EXPECT_NE(Read(".out").find("Enter option?"), std::string::npos);
  EXPECT_EQ(Word(Read("KULVA.DAT"), 8), 2);  // the sysop and Lou
}

// A KULVA.DAT that no one may write stops every run that would save it, root's too, although
// the system itself would let root write it.
TEST_F(GameDirectory, ReadOnlyGameStopsARunOfAnyAccount) {
  Write("KULVA.CFG", kConfig);
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, ""), 0);
  const std::string stored = Read("KULVA.DAT");
  ASSERT_EQ(chmod((dir + "/KULVA.DAT").c_str(), 0444), 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/SYSOP"}, std::vector<std::string>{"/REPORT", "/UPDATE"}}) {
    EXPECT_EQ(Run(arguments, " QYQY  "), 0) << arguments[0];
    EXPECT_EQ(Read(".err"),
              "kultivax: cannot save the game: KULVA.DAT is not writable (Permission denied)\n")
        << arguments[0];
    EXPECT_EQ(Read(".out"), "") << arguments[0];
    EXPECT_EQ(Read("KULVA.DAT"), stored) << arguments[0];
  }
}

// A saved game outlasts a power cut only once its bytes and the directory that names it are on
// the disk: the copy is flushed before it is renamed over the game, and the directory after.
// strace shows it.
TEST_F(GameDirectory, SaveFlushesTheCopyBeforeTheRenameAndTheDirectoryAfter) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot run here";
  Write("KULVA.CFG", kConfig);
  const std::string trace = dir + "/.trace";
  ASSERT_EQ(Run({"/REPORT", "/UPDATE"}, "",
                {"strace", "-o", trace, "-e",
                 "trace=openat,close,fsync,fdatasync,rename,renameat,renameat2"}),
            0);
  // The copy opened, flushed while still open, then renamed.
  const std::regex flushThenRename(
      R"(openat\(AT_FDCWD, "KULVA\.NEW", [^\n]*\) += (\d+)\n)"
      R"((?:(?!close\(\1\))[^\n]*\n)*?(?:fsync|fdatasync)\(\1\) += 0\n)"
      R"((?:[^\n]*\n)*?rename\w*\([^\n]*"KULVA\.NEW", [^\n]*"KULVA\.DAT"\) += 0\n)");
  // The rename, then the directory opened and flushed, one call after the other.
  const std::regex renameThenFlush(R"(rename\w*\([^\n]*"KULVA\.NEW", [^\n]*"KULVA\.DAT"\) += 0\n)"
                                   R"(openat\(AT_FDCWD, "\.", [^\n]*O_DIRECTORY[^\n]*\) += (\d+)\n)"
                                   R"(fsync\(\1\) += 0\n)");
  std::string calls = Read(".trace");
  EXPECT_TRUE(std::regex_search(calls, flushThenRename)) << calls;
  EXPECT_TRUE(std::regex_search(calls, renameThenFlush)) << calls;
}

}  // namespace
