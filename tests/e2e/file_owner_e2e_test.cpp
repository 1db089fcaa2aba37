// The real program saving, as an account that is not root, a game that a sysop shares with the
// BBS's account through a group: the saved game keeps that group and its mode, though the
// account's own group is another. It needs root, to run the door as an account of numbers that
// no one uses (with setpriv), and is skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/game_files.h"
#include "support/tools.h"

namespace kx::testing {
namespace {

constexpr int kWait = 10000;  // milliseconds for a run to end
constexpr uid_t kAccount = 47100;
constexpr gid_t kOwnGroup = 47101;     // the account's own group
constexpr gid_t kSharedGroup = 47102;  // the group it shares with the sysop

TEST(SharedGameDirectory, ASaveByAnAccountInTheGameFilesGroupKeepsTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the door as another account";
  const std::string setpriv = FindTool("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({}));
  ToolRun made = RunTool({KX_BINARY, "/REPORT", "/UPDATE"}, game.Path(), kWait);
  ASSERT_EQ(made.status, 0) << made.output;
  // The sysop gives the directory and all in it to the shared group.
  ASSERT_EQ(::chown(game.Path().c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(game.Path().c_str(), 0770), 0);
  for (const auto& entry : std::filesystem::directory_iterator(game.Path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(entry.path().c_str(), 0660), 0);
  }
  const std::string saved = game.Path() + "/KULVA.DAT";
  struct stat before {};
  ASSERT_EQ(::stat(saved.c_str(), &before), 0);

  ToolRun night = RunTool(
      {setpriv, "--reuid=" + std::to_string(kAccount), "--regid=" + std::to_string(kOwnGroup),
       "--groups=" + std::to_string(kOwnGroup) + "," + std::to_string(kSharedGroup), KX_BINARY,
       "/REPORT", "/UPDATE"},
      game.Path(), kWait);
  EXPECT_EQ(night.status, 0) << night.output;
  struct stat after {};
  ASSERT_EQ(::stat(saved.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // saved anew, by the account
  EXPECT_EQ(after.st_uid, kAccount);
  EXPECT_EQ(after.st_gid, kSharedGroup);
  EXPECT_EQ(after.st_mode & 07777, 0660u);
}

}  // namespace
}  // namespace kx::testing
