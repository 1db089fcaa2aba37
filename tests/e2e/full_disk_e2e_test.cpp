// The real program with its game on a small disk of its own (a tmpfs of a few pages, which only
// root may mount): a disk that is full already stops a caller before the title, and one that
// fills while he plays ends his run at the command that cannot be saved, the game and the
// bulletins as they were before it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kCannotSave = "SORRY!\a Kultivax cannot save the game right now.";

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    mounted = true;
    game.Write("disk/KULVA.CFG", ConfigFileText({.options = "27"}));
    game.Write("disk/CALLINFO.BBS", DropFileText({.name = "Disk Dan"}));
    game.Write("disk/ORVANDE.BYE", "See you tomorrow!\r\n");
  }
  void TearDown() override {
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
  }

  // Fills every page the disk has left.
  void FillTheDisk() {
    int fd = open((disk + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
  }
  void Answer(PtySession& caller, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(caller.ReadUntil(prompt, kWait)) << caller.Output();
    ASSERT_TRUE(caller.Send(keys));
  }
  // From the menu: a deposit on row 5, column 10, then the way out.
  void DepositAndQuit(PtySession& caller) {
    Answer(caller, kMenu, "d");
    Answer(caller, "Enter ROW? (0..14) ", "5\r");
    Answer(caller, "Enter COLUMN? (0..40) ", "10\r");
    Answer(caller, kMenu, "q");
    Answer(caller, "Return to BBS? (Yes,[No]) ", "y");
    Answer(caller, "key to continue...", " ");
  }
  void PlayADay() {
    PtySession caller;
    ASSERT_TRUE(caller.Start(KX_BINARY, {}, disk));
    Answer(caller, "key to continue...", " ");
    DepositAndQuit(caller);
    ASSERT_EQ(caller.WaitExit(kWait), 0) << caller.Output();
  }

  TempGameDirectory game;
  const std::string disk = game.Path() + "/disk";
  bool mounted = false;
};

TEST_F(SmallDisk, FullDiskStopsTheCallerBeforeTheTitle) {
  ASSERT_NO_FATAL_FAILURE(PlayADay());
  const std::string stored = game.Read("disk/KULVA.DAT");
  ASSERT_NO_FATAL_FAILURE(FillTheDisk());
  PtySession caller;
  ASSERT_TRUE(caller.Start(KX_BINARY, {}, disk));
  EXPECT_EQ(caller.WaitExit(kWait), 0);
  EXPECT_NE(caller.Output().find(
                "kultivax: cannot save the game: no room on the disk (No space left on device)"),
            std::string::npos)
      << caller.Output();
  EXPECT_EQ(caller.Output().find("(Revision"), std::string::npos);  // no title
  EXPECT_NE(caller.Output().find(kCannotSave), std::string::npos) << caller.Output();
  EXPECT_EQ(game.Read("disk/KULVA.DAT"), stored);
}

// The disk fills while the caller is at the menu: his deposit cannot be saved, so the run ends
// there, and the game keeps what was saved before it (his admission) and the bulletins the day.
TEST_F(SmallDisk, DiskThatFillsDuringTheRunKeepsTheGameAndTheBulletinsAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(PlayADay());
  const std::string plain = game.Read("disk/KULVARPT.BBS");
  const std::string ansi = game.Read("disk/KULVARPT.SCR");
  game.Write("disk/CALLINFO.BBS", DropFileText({.name = "Late Liz"}));
  PtySession caller;
  ASSERT_TRUE(caller.Start(KX_BINARY, {}, disk));
  ASSERT_NO_FATAL_FAILURE(Answer(caller, "key to continue...", " "));
  ASSERT_TRUE(caller.ReadUntil(kMenu, kWait)) << caller.Output();
  const std::string admitted = game.Read("disk/KULVA.DAT");
  ASSERT_NO_FATAL_FAILURE(FillTheDisk());
  ASSERT_TRUE(caller.Send("d"));
  ASSERT_NO_FATAL_FAILURE(Answer(caller, "Enter ROW? (0..14) ", "5\r"));
  ASSERT_NO_FATAL_FAILURE(Answer(caller, "Enter COLUMN? (0..40) ", "10\r"));
  EXPECT_EQ(caller.WaitExit(kWait), 0);
  EXPECT_NE(
      caller.Output().find("kultivax: cannot save the game in KULVA.DAT (No space left on device)"),
      std::string::npos)
      << caller.Output();
  EXPECT_NE(caller.Output().find(kCannotSave), std::string::npos) << caller.Output();
  EXPECT_EQ(game.Read("disk/KULVA.DAT"), admitted);
  EXPECT_EQ(game.Read("disk/KULVARPT.BBS"), plain);
  EXPECT_EQ(game.Read("disk/KULVARPT.SCR"), ansi);
  EXPECT_FALSE(game.Exists("disk/KULVA.NEW"));
}

}  // namespace
}  // namespace kx::testing
