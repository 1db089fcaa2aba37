// A caller on a UTF-8 terminal behind the test BBS host (tests/host/bbs_host.py) and a real
// telnet client, his screen read through a real terminal emulator (libvterm): with the host's
// word (/UTF8:CALLER) he sees the screens a code page 437 caller sees and leaves the same game
// behind; asked (/UTF8:ASK), the door tells a UTF-8 terminal from a code page 437 one and from
// one that never answers, from what the emulator itself answers.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/tools.h"
#include "support/vterm_screen.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kKeyPrompt = "key to continue...";
constexpr const char* kProbe = "\x1b[6n\xC3\xA9\x1b[6n";
constexpr int kRows = 15;
constexpr int kCols = 41;

bool ToolsHere() {
  return !FindTool("python3").empty() && !FindTool("telnet").empty();
}

// The flags word of a square of the stored game.
int Flags(const std::string& game, int row, int column) {
  return static_cast<unsigned char>(game[20 + (row * kCols + column) * 4]);
}

// The first square without a wall, row by row.
std::pair<int, int> FreeSquare(const std::string& game) {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kCols; ++column)
      if (!(Flags(game, row, column) & 0x04)) return {row, column};
  return {0, 0};
}

// One call through the host: `doorArguments` go to the door after its drop file.
class Call {
 public:
  Call(const TempGameDirectory& game, const std::vector<std::string>& hostArguments) {
    std::vector<std::string> words = {KX_TEST_HOST, "--door", KX_BINARY, "--game",
                                      game.Path(),  "--name", "Uni Code"};
    words.insert(words.end(), hostArguments.begin(), hostArguments.end());
    started = host.Start(FindTool("python3"), words, game.Path()) &&
              host.ReadUntil("listening on 127.0.0.1 port ", kWait) && host.ReadUntil("\n", kWait);
    if (!started) return;
    const std::string& said = host.Output();
    std::size_t at = said.find(" port ") + 6;
    std::string port = said.substr(at, said.find_first_not_of("0123456789", at) - at);
    started = client.Start(FindTool("telnet"), {"127.0.0.1", port}, game.Path());
  }
  // The caller's screen now, rendered by a terminal of the given kind.
  void Render(VtermScreen& screen, bool utf8) const {
    if (utf8) {
      screen.FeedUtf8(client.Output());
    } else {
      screen.Feed(client.Output());
    }
  }
  void HangUp() {
    client.Send("\x1d");
    client.ReadUntil("telnet> ", kWait);
    client.Send("quit\r");
    EXPECT_EQ(client.WaitExit(kWait), 0) << client.Output();
    EXPECT_EQ(host.WaitExit(kWait), 0) << host.Output();
  }

  bool started = false;
  PtySession host;
  PtySession client;
};

// What a caller sees at one moment: every line of his screen.
std::vector<std::string> Lines(const VtermScreen& screen) {
  std::vector<std::string> lines;
  for (int line = 1; line <= VtermScreen::kLines; ++line) lines.push_back(screen.Line(line));
  return lines;
}

struct Seen {
  std::vector<std::string> title;
  std::vector<std::string> map;
  std::string game;  // KULVA.DAT after the run
  std::string firstMapLine;
};

// A whole run: the title, the map, a deposit, the farewell; the screens are read through a
// terminal of the kind the run serves.
Seen PlayADay(const std::string& way, bool utf8, const std::string& startingGame,
              std::pair<int, int> square) {
  Seen seen;
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({.options = "2F", .bbsName = "Caf\xC3\xA9 BBS"}));
  game.Write("ORVANDE.BYE", "See you tomorrow!\r\n");
  game.Write("KULVA.DAT", startingGame);
  std::vector<std::string> arguments = {"--way", way, "--door-output",
                                        game.Path() + "/door-output.log"};
  if (utf8) arguments.push_back("/UTF8:CALLER");
  Call call(game, arguments);
  EXPECT_TRUE(call.started);
  if (!call.started) return seen;
  EXPECT_TRUE(call.client.ReadUntil(kKeyPrompt, kWait)) << call.client.Output();
  VtermScreen title;
  call.Render(title, utf8);
  seen.title = Lines(title);
  call.client.Send(" ");
  EXPECT_TRUE(call.client.ReadUntil(kMenu, kWait)) << call.client.Output();
  VtermScreen map;
  call.Render(map, utf8);
  seen.map = Lines(map);
  seen.firstMapLine = map.Text(3, 4, 3);
  call.client.Send("d");
  EXPECT_TRUE(call.client.ReadUntil("Enter ROW? (0..14) ", kWait));
  call.client.Send(std::to_string(square.first) + "\r");
  EXPECT_TRUE(call.client.ReadUntil("Enter COLUMN? (0..40) ", kWait));
  call.client.Send(std::to_string(square.second) + "\r");
  EXPECT_TRUE(call.client.ReadUntil(kMenu, kWait)) << call.client.Output();
  call.client.Send("q");
  EXPECT_TRUE(call.client.ReadUntil("Return to BBS? (Yes,[No]) ", kWait));
  call.client.Send("y");
  EXPECT_TRUE(call.client.ReadUntil(kKeyPrompt, kWait)) << call.client.Output();
  call.client.Send(" ");
  // The farewell names the BBS of the configuration, written in UTF-8 and shown as it was.
  EXPECT_TRUE(call.client.ReadUntil(utf8 ? "Caf\xC3\xA9 BBS" : "Caf\x82 BBS", kWait))
      << call.client.Output();
  EXPECT_TRUE(call.client.ReadUntil("Back at the Kultivax test host", kWait));
  EXPECT_EQ(call.client.WaitExit(kWait), 0);
  EXPECT_EQ(call.host.WaitExit(kWait), 0) << call.host.Output();
  seen.game = game.Read("KULVA.DAT");
  return seen;
}

// A new game with walls, made by the nightly event without a caller.
std::string NewGameWithWalls() {
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({.options = "2F"}));
  PtySession event;
  EXPECT_TRUE(event.Start(KX_BINARY, {"/REPORT", "/INIT"}, game.Path()));
  EXPECT_EQ(event.WaitExit(kWait), 0) << event.Output();
  return game.Read("KULVA.DAT");
}

TEST(Utf8Caller, SeesTheScreensACodePage437CallerSeesAndLeavesTheSameGame) {
  if (!ToolsHere()) GTEST_SKIP() << "the test host needs python3 and a telnet client";
  const std::string startingGame = NewGameWithWalls();
  ASSERT_EQ(startingGame.size(), 4100u);
  const std::pair<int, int> square = FreeSquare(startingGame);
  for (const char* way : {"socket", "tty"}) {
    SCOPED_TRACE(way);
    Seen cp437 = PlayADay(way, false, startingGame, square);
    Seen utf8 = PlayADay(way, true, startingGame, square);
    ASSERT_EQ(utf8.title.size(), cp437.title.size());
    for (std::size_t line = 0; line < cp437.title.size(); ++line)
      EXPECT_EQ(utf8.title[line], cp437.title[line]) << "title line " << line + 1;
    for (std::size_t line = 0; line < cp437.map.size(); ++line)
      EXPECT_EQ(utf8.map[line], cp437.map[line]) << "map line " << line + 1;
    // The title's blocks, the frame and the walls are there, as their characters.
    std::string titleText;
    for (const std::string& line : utf8.title) titleText += line;
    EXPECT_NE(titleText.find(Utf8(U'\u2588')), std::string::npos);
    EXPECT_EQ(utf8.firstMapLine, Utf8(U'\u2554') + Utf8(U'\u256A') + Utf8(U'\u2550'));
    std::string mapText;
    for (int line = 3; line < 19; ++line) mapText += utf8.map[static_cast<std::size_t>(line)];
    EXPECT_NE(mapText.find(Utf8(U'\u2588')), std::string::npos) << "no wall on the map";
    EXPECT_EQ(utf8.game, cp437.game);
    EXPECT_NE(utf8.game, startingGame);
  }
}

// The door's question, answered by the caller's terminal: the emulator answers each cursor
// position request with the place its cursor stands.
TEST(Utf8Caller, DoorAsksTheTerminalAndServesItAsItAnswers) {
  if (!ToolsHere()) GTEST_SKIP() << "the test host needs python3 and a telnet client";
  struct Case {
    const char* name;
    bool answers;
    bool utf8Terminal;
  };
  for (Case c : {Case{"utf-8 terminal", true, true}, Case{"code page 437 terminal", true, false},
                 Case{"terminal that never answers", false, false}}) {
    SCOPED_TRACE(c.name);
    TempGameDirectory game;
    game.Write("KULVA.CFG", ConfigFileText({.options = "27"}));
    Call call(game, {"/UTF8:ASK"});
    ASSERT_TRUE(call.started);
    ASSERT_TRUE(call.client.ReadUntil(kProbe, kWait)) << call.client.Output();
    VtermScreen terminal;
    call.Render(terminal, c.utf8Terminal);
    std::string answers = terminal.TakeAnswers();
    std::smatch place;
    ASSERT_TRUE(
        std::regex_match(answers, place, std::regex("\x1b\\[(\\d+);(\\d+)R\x1b\\[\\d+;\\d+R")))
        << answers;
    if (c.answers) call.client.Send(answers);
    ASSERT_TRUE(call.client.ReadUntil(kKeyPrompt, kWait)) << call.client.Output();

    const std::string& shown = call.client.Output();
    std::string after = shown.substr(shown.find(kProbe) + std::string(kProbe).size());
    const bool utf8 = c.answers && c.utf8Terminal;
    std::string at = "\x1b[" + place[1].str() + ";" + place[2].str() + "H";
    std::string erase = !c.answers ? "\b\b  \b\b" : at + (utf8 ? " " : "  ") + at;
    EXPECT_EQ(after.substr(0, erase.size()), erase);
    EXPECT_EQ(after.find(utf8 ? "\xDB" : "\xE2\x96\x88"), std::string::npos);
    EXPECT_NE(after.find(utf8 ? "\xE2\x96\x88" : "\xDB"), std::string::npos);
    // The sysop's status screen on the host's terminal shows the choice beside the port.
    EXPECT_TRUE(call.host.ReadUntil(utf8 ? "UTF-8" : "CP437", kWait)) << call.host.Output();
    call.HangUp();
    EXPECT_EQ(game.Read("KULVA.ERR").find("Invalid character"), std::string::npos);
  }
}

}  // namespace
}  // namespace kx::testing
