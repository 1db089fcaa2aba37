// The web pages as a sysop gets them from the real program in a game directory: without option
// 40 the bulletin folder holds just what it held, with it the two pages join the bulletins and
// nothing else changes, and an HTML checker (tidy) finds no error in either page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/lifecycle.h"
#include "game/state.h"
#include "support/game_files.h"
#include "support/tools.h"

namespace {

using kx::testing::TempGameDirectory;

constexpr int kRunTimeoutMs = 30000;

void SetName(char (&field)[kx::kNameSize], const char* name) {
  std::snprintf(field, sizeof field, "%s", name);
}

// Game 7 at turn 3: three players whose names hold markup, a few germs and a wall.
kx::GameState KnownGame() {
  kx::GameState state{};
  state.header.version = kx::kRevisionValue;
  state.header.gameNumber = 7;
  state.header.turn = 3;
  state.header.playerCount = 3;
  state.header.winThreshold = 150;
  for (auto& row : state.board) {
    for (kx::BoardCell& cell : row) cell = kx::BoardCell{0, kx::kNoOwner};
  }
  const char* names[3] = {"Ann <script>alert(1)</script>", "Bo & 'Co'", "Cy \"Dell\" <i>"};
  for (int slot = 0; slot < 3; ++slot) {
    kx::PlayerRecord& player = state.players[slot];
    SetName(player.name, names[slot]);
    std::snprintf(player.lastPlayed, sizeof player.lastPlayed, "07-Mar-1991");
    player.onboard = player.total = static_cast<std::int16_t>(10 - slot);
    player.reserved = kx::kSlotTaken;
    state.board[2 + slot][3].owner = static_cast<std::int16_t>(slot);
  }
  state.board[6][6].flags = kx::CELL_WALL;
  state.board[4][4] = kx::BoardCell{kx::CELL_EATING, 1};
  return state;
}

// A game directory whose bulletins go to the folder "bulletins", which already holds a file
// of the sysop's.
struct Installation {
  explicit Installation(const char* options) {
    dir.Write("KULVA.CFG", kx::testing::ConfigFileText({.options = options,
                                                        .reportBase = "bulletins/KULVARPT",
                                                        .winnersBase = "bulletins/KULVAWIN"}));
    dir.Write("KULVA.DAT", kx::testing::DatabaseBytes(KnownGame()));
    std::filesystem::create_directory(dir.Path() + "/bulletins");
    dir.Write("bulletins/OTHER.BBS", "the sysop's own bulletin\r\n");
  }

  int Run(const std::vector<std::string>& switches) {
    std::vector<std::string> argv{KX_BINARY};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return kx::testing::RunTool(argv, dir.Path(), kRunTimeoutMs).status;
  }

  // Every file of the bulletin folder with its bytes.
  std::map<std::string, std::string> Bulletins() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/bulletins")) {
      std::string name = entry.path().filename().string();
      files[name] = dir.Read("bulletins/" + name);
    }
    return files;
  }

  TempGameDirectory dir;
};

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// The report of the known game, then the game recycled: its leader goes to the winners.
TEST(WebPages, WithoutOption40TheBulletinFolderHoldsJustWhatItHeld) {
  Installation off("37");
  Installation on("77");
  for (Installation* installation : {&off, &on}) {
    ASSERT_EQ(installation->Run({"/REPORT"}), 0);
    ASSERT_EQ(installation->Run({"/REPORT", "/RECYCLE"}), 0);
  }
  std::map<std::string, std::string> without = off.Bulletins();
  EXPECT_EQ(Names(without),
            (std::vector<std::string>{"KULVARPT.BBS", "KULVARPT.SCR", "KULVAWIN.BBS",
                                      "KULVAWIN.SCR", "OTHER.BBS"}));
  std::map<std::string, std::string> with = on.Bulletins();
  EXPECT_EQ(Names(with), (std::vector<std::string>{"KULVARPT.BBS", "KULVARPT.HTM", "KULVARPT.SCR",
                                                   "KULVAWIN.BBS", "KULVAWIN.HTM", "KULVAWIN.SCR",
                                                   "OTHER.BBS"}));
  // Every bulletin the option leaves in place holds the same bytes with it as without it.
  for (const auto& [name, bytes] : without) EXPECT_EQ(with[name], bytes) << name;
  EXPECT_NE(with["KULVAWIN.HTM"].find("Winner: </span><span class=\"magenta\">Ann "
                                      "&lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos);
}

// With -errors tidy prints its errors and warnings and not the page; its status is 2 for
// errors, 1 for warnings alone. A page fit to publish gets neither.
void ExpectNoHtmlErrors(const std::string& tidy, const Installation& installation,
                        const char* page) {
  SCOPED_TRACE(page);
  kx::testing::ToolRun checked = kx::testing::RunTool({tidy, "-errors", "-quiet", page},
                                                      installation.dir.Path(), kRunTimeoutMs);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.output, "");
}

TEST(WebPages, TidyFindsNoErrorInEitherPage) {
  std::string tidy = kx::testing::FindTool("tidy");
  if (tidy.empty()) GTEST_SKIP() << "tidy (Debian package tidy) is not installed";
  Installation on("77");
  ASSERT_EQ(on.Run({"/REPORT"}), 0);
  EXPECT_NE(on.dir.Read("bulletins/KULVARPT.HTM").find("[A]   Ann &lt;script&gt;alert(1)"),
            std::string::npos);
  ExpectNoHtmlErrors(tidy, on, "bulletins/KULVARPT.HTM");
  ASSERT_EQ(on.Run({"/REPORT", "/RECYCLE"}), 0);
  ExpectNoHtmlErrors(tidy, on, "bulletins/KULVAWIN.HTM");
}

}  // namespace
