// The report's web page in a real browser: the real program writes the page, headless Chromium
// with its networking shut off loads it from the file and takes a screenshot, and the squares
// of the map show in the colours the ANSI bulletin gives them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/lifecycle.h"
#include "game/state.h"
#include "support/game_files.h"
#include "support/png_image.h"
#include "support/tools.h"

namespace {

using kx::testing::Rgb;
using kx::testing::RgbImage;

constexpr int kTimeoutMs = 60000;
// The colours of a PC's text screen that the ANSI bulletin's squares take.
constexpr Rgb kBrightWhite{255, 255, 255};  // "ESC[0;1m", every square off the grid lines
constexpr Rgb kBrightCyan{85, 255, 255};    // "ESC[1;36m", the squares of the grid lines
constexpr Rgb kBlack{0, 0, 0};

// Two walls off the grid lines far apart, one wall on a grid line, and germs of the first
// player on and off the grid lines; every other square is empty.
kx::GameState GameToDraw() {
  kx::GameState state{};
  state.header.version = kx::kRevisionValue;
  state.header.gameNumber = 1;
  state.header.playerCount = 1;
  state.header.winThreshold = 150;
  for (auto& row : state.board) {
    for (kx::BoardCell& cell : row) cell = kx::BoardCell{0, kx::kNoOwner};
  }
  std::snprintf(state.players[0].name, sizeof state.players[0].name, "Ann Vesper");
  std::snprintf(state.players[0].lastPlayed, sizeof state.players[0].lastPlayed, "07-Mar-1991");
  state.players[0].reserved = kx::kSlotTaken;
  state.players[0].onboard = state.players[0].total = 2;
  state.board[1][1].flags = kx::CELL_WALL;
  state.board[13][38].flags = kx::CELL_WALL;
  state.board[5][7].flags = kx::CELL_WALL;
  state.board[2][2].owner = 0;
  state.board[2][20].owner = 0;
  return state;
}

bool Near(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 8 && std::abs(a.green - b.green) <= 8 &&
         std::abs(a.blue - b.blue) <= 8;
}

bool Lit(Rgb pixel) {
  return pixel.red + pixel.green + pixel.blue > 3 * 64;
}

// The middle of every solid block of bright white: the pixels around which a square of 7 by 7
// pixels is all of that colour, taken together where they touch. Letters are too thin for it;
// only a wall's block is solid.
std::vector<std::pair<double, double>> WhiteBlocks(const RgbImage& image) {
  auto solid = [&](int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (!Near(image.At(x + dx, y + dy), kBrightWhite)) return false;
    return true;
  };
  std::vector<char> core(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 3; y < image.height - 3; ++y)
    for (int x = 3; x < image.width - 3; ++x) core[y * image.width + x] = solid(x, y);
  std::vector<std::pair<double, double>> blocks;
  for (int start = 0; start < static_cast<int>(core.size()); ++start) {
    if (!core[start]) continue;
    double sumX = 0, sumY = 0, count = 0;
    std::vector<int> todo{start};
    core[start] = 0;
    while (!todo.empty()) {
      int at = todo.back();
      todo.pop_back();
      int x = at % image.width, y = at / image.width;
      sumX += x, sumY += y, ++count;
      for (int next : {at - 1, at + 1, at - image.width, at + image.width}) {
        if (next >= 0 && next < static_cast<int>(core.size()) && core[next]) {
          core[next] = 0;
          todo.push_back(next);
        }
      }
    }
    blocks.push_back({sumX / count, sumY / count});
  }
  return blocks;
}

// What a box of pixels holds: how many are lit, and whether one has the colour.
struct BoxLook {
  double litShare = 0;
  bool hasColour = false;
};

BoxLook LookAt(const RgbImage& image, double cx, double cy, double w, double h, Rgb colour) {
  BoxLook look;
  int lit = 0, all = 0;
  for (int y = static_cast<int>(cy - h / 2 + 1); y < static_cast<int>(cy + h / 2 - 1); ++y) {
    for (int x = static_cast<int>(cx - w / 2 + 1); x < static_cast<int>(cx + w / 2 - 1); ++x) {
      Rgb pixel = image.At(x, y);
      ++all;
      if (Lit(pixel)) ++lit;
      if (Near(pixel, colour)) look.hasColour = true;
    }
  }
  look.litShare = all ? static_cast<double>(lit) / all : 0;
  return look;
}

TEST(Browser, TheReportPageShowsTheMapInTheBulletinsColours) {
  std::string chromium = kx::testing::FindTool("chromium");
  if (chromium.empty()) GTEST_SKIP() << "Chromium (Debian package chromium) is not installed";
  kx::testing::TempGameDirectory dir;
  dir.Write("KULVA.CFG", kx::testing::ConfigFileText({.options = "40"}));
  dir.Write("KULVA.DAT", kx::testing::DatabaseBytes(GameToDraw()));
  ASSERT_EQ(kx::testing::RunTool({KX_BINARY, "/REPORT"}, dir.Path(), kTimeoutMs).status, 0);
  ASSERT_TRUE(dir.Exists("KULVARPT.HTM"));

  // A fresh profile; no name resolves and every connection goes to a closed port, so a page
  // that needed anything from a network would show without it.
  std::filesystem::create_directory(dir.Path() + "/profile");
  std::vector<std::string> argv{chromium,
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + dir.Path() + "/profile",
                                "--host-resolver-rules=MAP * ~NOTFOUND",
                                "--proxy-server=127.0.0.1:9",
                                "--hide-scrollbars",
                                "--disable-dev-shm-usage",
                                "--force-device-scale-factor=2",
                                "--window-size=900,1000",
                                "--screenshot=" + dir.Path() + "/shot.png"};
  // Chromium refuses to run as root inside its sandbox; CI runs as root.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + dir.Path() + "/KULVARPT.HTM");
  kx::testing::ToolRun browser = kx::testing::RunTool(argv, dir.Path(), kTimeoutMs);
  ASSERT_EQ(browser.status, 0) << browser.output;
  RgbImage shot;
  ASSERT_TRUE(kx::testing::ReadPng(dir.Path() + "/shot.png", shot)) << browser.output;

  // The two walls off the grid lines give the map's place and the size of a square.
  auto blocks = WhiteBlocks(shot);
  ASSERT_EQ(blocks.size(), 2u);
  auto [x1, y1] = blocks[0];
  auto [x2, y2] = blocks[1];
  double w = (x2 - x1) / 37, h = (y2 - y1) / 12;
  ASSERT_GT(w, 8);
  ASSERT_GT(h, 16);
  auto centreX = [&](int col) { return x1 + (col - 1) * w; };
  auto centreY = [&](int row) { return y1 + (row - 1) * h; };

  struct Case {
    const char* what;
    int row, col;
    Rgb colour;
    double leastLit, mostLit;
  };
  const Case cases[] = {
      {"a wall off the grid lines: a white block", 1, 1, kBrightWhite, 0.9, 1.0},
      {"a wall on a grid line: a cyan block", 5, 7, kBrightCyan, 0.9, 1.0},
      {"the first player's germ: a white letter", 2, 2, kBrightWhite, 0.08, 0.5},
      {"his germ on a grid line: a cyan letter", 2, 20, kBrightCyan, 0.08, 0.5},
      {"an empty square: a small white dot", 3, 3, kBrightWhite, 0.005, 0.08},
      {"an empty square on a grid line: a small cyan dot", 3, 30, kBrightCyan, 0.005, 0.08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxLook look = LookAt(shot, centreX(c.col), centreY(c.row), w, h, c.colour);
    EXPECT_TRUE(look.hasColour);
    EXPECT_GE(look.litShare, c.leastLit);
    EXPECT_LE(look.litShare, c.mostLit);
  }
  EXPECT_TRUE(
      Near(shot.At(static_cast<int>(centreX(1)), static_cast<int>(centreY(1))), kBrightWhite));
  EXPECT_TRUE(
      Near(shot.At(static_cast<int>(centreX(7)), static_cast<int>(centreY(5))), kBrightCyan));
  // The page's background is the screen's black, between the squares and around the map.
  EXPECT_TRUE(
      Near(shot.At(static_cast<int>(centreX(3)), static_cast<int>(centreY(3) - h / 4)), kBlack));
  EXPECT_TRUE(Near(shot.At(shot.width - 2, shot.height - 2), kBlack));
}

}  // namespace
