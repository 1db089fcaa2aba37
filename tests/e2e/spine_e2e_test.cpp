// The real program in a temporary game directory, fed its keys on standard input as a BBS that
// hands the caller over would: what it leaves on disk, and that a kill never damages the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/game_files.h"

namespace {

const std::string kConfig = kx::testing::ConfigFileText({.options = "3F"});

class GameDirectory : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { game.Write(name, bytes); }
  std::string Read(const std::string& name) { return game.Read(name); }
  bool Exists(const std::string& name) { return game.Exists(name); }

  // Starts the program in the game directory with `keys` as its standard input.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& keys) {
    Write(".keys", keys);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int in = open(".keys", O_RDONLY);
      int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv{const_cast<char*>(KX_BINARY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KX_BINARY, argv.data());
      _exit(127);
    }
    return pid;
  }
  // Runs the program to its end and returns its exit status (-1 when it did not exit).
  int Run(const std::vector<std::string>& arguments, const std::string& keys) {
    int status = 0;
    waitpid(Start(arguments, keys), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  EXPECT_FALSE(Exists("KULVA.DAT"));
}

TEST_F(GameDirectory, PortThatCannotBeOpenedEndsTheRunUnsaved) {
  Write("KULVA.CFG", kConfig);
  Write("CALLINFO.BBS", kx::testing::DropFileText({.name = "Remote Rita", .remote = true}));
  ASSERT_EQ(symlink("/nonexistent/ttyS0", (dir + "/COM1").c_str()), 0);
  EXPECT_EQ(Run({}, " QY "), 0);
  EXPECT_NE(Read("KULVA.ERR").find("\r\nCOM1 comm port failure [2:0/0]\r\n"), std::string::npos);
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

}  // namespace
