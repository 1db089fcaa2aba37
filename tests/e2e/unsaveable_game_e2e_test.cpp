// The real program, for a caller on a line of his own, in a game directory that the door's
// account may read but not write, as a sysop's mistake leaves it: his line is opened to tell him
// that the game cannot be saved, before the title and before the run ends. In CI the tests run
// as root, who may write anything: the door then runs as nobody, from a copy that nobody may run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive

TEST(ReadOnlyGame, ACallerOnALineOfHisOwnIsToldOnHisLine) {
  TempGameDirectory programDirectory;
  const std::string program = programDirectory.Path() + "/kultivax";
  std::filesystem::copy_file(KX_BINARY, program);
  ASSERT_EQ(::chmod(programDirectory.Path().c_str(), 0755), 0);
  std::vector<std::string> arguments;
  std::string path = program;
  if (::geteuid() == 0) {
    arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program};
    path = "/usr/bin/setpriv";
  }

  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({}));
  game.Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
  PtyLine line;
  ASSERT_TRUE(line.Open(game.Path(), 1));
  ASSERT_EQ(::chmod(line.SlavePath().c_str(), 0666), 0);  // the door's account opens it
  ASSERT_EQ(::chmod(game.Path().c_str(), 0555), 0);
  PtySession console;
  ASSERT_TRUE(console.Start(path, arguments, game.Path()));
  EXPECT_EQ(console.WaitExit(kWait), 0) << console.Output();
  ::chmod(game.Path().c_str(), 0755);

  line.Drain();
  EXPECT_EQ(line.Output(),
            "\n\rSORRY!\a Kultivax cannot save the game right now.\n\r"
            "The sysop has been told; please try again later.\n\r");
  // The sysop's console has the reason on standard error, and not the caller's words.
  EXPECT_NE(console.Output().find("kultivax: cannot save the game: cannot create files in the "
                                  "game directory (Permission denied)"),
            std::string::npos)
      << console.Output();
  EXPECT_EQ(console.Output().find("SORRY!"), std::string::npos) << console.Output();
  EXPECT_FALSE(game.Exists("KULVA.DAT"));
}

}  // namespace
}  // namespace kx::testing
