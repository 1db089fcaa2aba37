// The real program in a game directory that its account may read but not write, as a sysop's
// mistake leaves it: the caller is told on his own line that the game cannot be saved, before
// the title and before the run ends, whether he is at the console or on a line of his own. In CI
// the tests run as root, who may write anything: the door is then run as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr const char* kCannotSave = "SORRY!\a Kultivax cannot save the game right now.";
constexpr const char* kSysopTold = "The sysop has been told; please try again later.";
constexpr const char* kStandardError =
    "kultivax: cannot save the game: cannot create files in the game directory "
    "(Permission denied)";

class ReadOnlyGame : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("KULVA.CFG", ConfigFileText({}));
    game.Write("ORVANDE.BYE", "Bye!\r\n");
  }
  void TearDown() override { ::chmod(game.Path().c_str(), 0755); }

  // Leaves the directory readable and searchable, but not writable, by the door's account, and
  // starts the door on `session` (the console) in it.
  bool StartDoor(PtySession& session) {
    if (::geteuid() != 0) {
      ::chmod(game.Path().c_str(), 0555);
      return session.Start(KX_BINARY, {}, game.Path());
    }
    ::chmod(game.Path().c_str(), 0755);
    return session.Start("/usr/bin/setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups", KX_BINARY},
                         game.Path());
  }

  TempGameDirectory game;
};

TEST_F(ReadOnlyGame, TheCallerAtTheConsoleIsToldBeforeTheTitle) {
  game.Write("CALLINFO.BBS", DropFileText({.name = "Local Lou"}));
  PtySession door;
  ASSERT_TRUE(StartDoor(door));
  EXPECT_EQ(door.WaitExit(kWait), 0) << door.Output();
  EXPECT_NE(door.Output().find(kCannotSave), std::string::npos) << door.Output();
  EXPECT_NE(door.Output().find(kSysopTold), std::string::npos) << door.Output();
  EXPECT_NE(door.Output().find(kStandardError), std::string::npos) << door.Output();
  EXPECT_EQ(door.Output().find("(Revision"), std::string::npos) << door.Output();  // no title
  EXPECT_FALSE(game.Exists("KULVA.DAT"));
}

// His line is opened to tell him, and only he gets the words: the sysop's console has the line
// on standard error.
TEST_F(ReadOnlyGame, ACallerOnALineOfHisOwnGetsTheWordsOnHisLine) {
  game.Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
  PtyLine line;
  ASSERT_TRUE(line.Open(game.Path(), 1));
  ASSERT_EQ(::chmod(line.SlavePath().c_str(), 0666), 0);  // the door's account opens it
  PtySession console;
  ASSERT_TRUE(StartDoor(console));
  EXPECT_EQ(console.WaitExit(kWait), 0) << console.Output();
  line.Drain();
  EXPECT_NE(line.Output().find(std::string("\n\r") + kCannotSave + "\n\r" + kSysopTold + "\n\r"),
            std::string::npos)
      << line.Output();
  EXPECT_EQ(line.Output().find("(Revision"), std::string::npos) << line.Output();
  EXPECT_NE(console.Output().find(kStandardError), std::string::npos) << console.Output();
  EXPECT_EQ(console.Output().find(kCannotSave), std::string::npos) << console.Output();
}

}  // namespace
}  // namespace kx::testing
