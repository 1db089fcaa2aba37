// Two callers of the real program on one board, each at his own pseudo-terminal: what one does
// reaches the other's screen while he sits at the menu prompt, read through a real terminal
// emulator; nothing of it while he types an answer; in words for a caller without ANSI.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace kx::testing {
namespace {

constexpr int kWait = 8000;        // milliseconds for any one screen to arrive
constexpr int kFollows = 1000;     // a change reaches a watching caller's screen within a second
constexpr int kLooksAgain = 1500;  // long enough for a change that is not to come to show
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kKey = "key to continue...";
constexpr std::size_t kPlayersAt = 2480;
constexpr std::size_t kPlayerSize = 60;

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A local caller at his own terminal, in the game directory with a drop file of his own.
class Caller {
 public:
  Caller(const TempGameDirectory& game, const char* name, const char* colour = "COLOR")
      : ansi_(std::string(colour) == "COLOR") {
    const std::string drop = std::string("DROP-") + name + ".BBS";
    game.Write(drop, DropFileText({.name = name, .colour = colour}));
    std::string config = ConfigFileText({.options = "4"});
    config.replace(config.find("CALLINFO.BBS"), 12, drop);
    game.Write(std::string("CFG-") + name, config);
    started_ = session_.Start(KX_BINARY, {std::string("CFG-") + name}, game.Path());
  }

  bool Started() const { return started_; }
  // Waits for `text` after what was waited for last; false when it did not come in `ms`.
  bool Await(const std::string& text, int ms = kWait) {
    for (int waited = 0; waited <= ms; waited += 10) {
      std::size_t at = session_.Output().find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      session_.ReadUntil("\x01", 10);  // only to take what has come
    }
    return false;
  }
  bool Answer(const std::string& prompt, const std::string& keys) {
    return Await(prompt) && session_.Send(keys);
  }
  // Past the title (and, without ANSI, the question whether to go on) to the menu.
  bool GetsIn() {
    if (!Answer(kKey, " ")) return false;
    if (!ansi_ && !Answer("[C]ontinue or [Q]uit?  ", "c")) return false;
    return Await(kMenu);
  }
  // Gets in and deposits on (3, 12), the square of every test here.
  bool GetsInAndDeposits() { return GetsIn() && Deposits(3, 12); }
  // A deposit on (row, col) from the menu, back at the menu.
  bool Deposits(int row, int col) {
    return session_.Send("d") && Answer("Enter ROW? (0..14) ", std::to_string(row) + "\r") &&
           Answer("Enter COLUMN? (0..40) ", std::to_string(col) + "\r") && Await(kMenu);
  }
  // Takes what has come for `ms` milliseconds.
  void Listen(int ms) {
    for (int waited = 0; waited < ms; waited += 10) session_.ReadUntil("\x01", 10);
  }
  // What comes in the next `ms` milliseconds.
  std::string WhatComesIn(int ms) {
    const std::size_t from = Output().size();
    Listen(ms);
    return Output().substr(from);
  }
  void Quit() {
    session_.Send("q");
    Answer("Return to BBS? (Yes,[No]) ", "y");
    Answer(kKey, " ");
    session_.WaitExit(kWait);
  }
  const std::string& Output() const { return session_.Output(); }
  std::size_t Mark() const { return mark_; }
  PtySession& Session() { return session_; }

 private:
  bool ansi_;
  PtySession session_;
  bool started_ = false;
  std::size_t mark_ = 0;
};

class LiveBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("ORVANDE.BYE", "Bye!\r\n");
    game.Write("KULVA.CFG", ConfigFileText({.options = "4"}));
    Caller maker(game, "Maker");
    ASSERT_TRUE(maker.GetsIn());
    maker.Quit();
  }
  // The stored onboard and reserve of the player in slot `slot`.
  std::pair<int, int> Counts(int slot) {
    std::string bytes = game.Read("KULVA.DAT");
    std::size_t at = kPlayersAt + slot * kPlayerSize + 44;
    return {Word(bytes, at), Word(bytes, at + 2)};
  }

  TempGameDirectory game;
};

TEST_F(LiveBoard, AnotherNodesCaptureReachesAWatchingCallersScreenAtOnce) {
  Caller ada(game, "Ada");
  ASSERT_TRUE(ada.GetsInAndDeposits());
  Caller bob(game, "Bob");
  ASSERT_TRUE(bob.GetsInAndDeposits());  // his germ eats hers

  // Ada pressed nothing: her screen follows within a second.
  ASSERT_TRUE(ada.Await("took your germ at [3,12]", kFollows)) << ada.Output();
  ada.Listen(100);
  VtermScreen screen;
  screen.Feed(ada.Output());
  SCOPED_TRACE(screen.Dump());
  EXPECT_EQ(screen.Text(3 + 4, 12 + 5, 1), "C");  // Bob's letter: the maker is A, Ada B
  EXPECT_EQ(screen.Line(20), " Bob took your germ at [3,12]");
  auto [onboard, reserve] = Counts(1);  // Ada is the second player, after the maker
  EXPECT_EQ(onboard, 0);
  EXPECT_EQ(screen.Text(8, 59, 10), "Onboard: " + std::to_string(onboard));
  EXPECT_EQ(screen.Text(9, 59, 11), "Reserve: " + std::to_string(reserve));
  EXPECT_EQ(screen.Line(22), "Enter option? (CDFHMQRSVW!?)");
  EXPECT_EQ(screen.CursorLine(), 22);
  EXPECT_EQ(screen.CursorColumn(), 30);

  // Her next key is taken and echoed as ever; the line is gone with it.
  ASSERT_TRUE(ada.Session().Send("!"));
  ASSERT_TRUE(ada.Await("Time left", kWait));
  ada.Listen(100);
  VtermScreen after;
  after.Feed(ada.Output());
  EXPECT_EQ(after.Text(22, 30, 6), "<Time>") << after.Dump();
  EXPECT_EQ(after.Line(20), "") << after.Dump();
  ada.Session().Send(" ");
  ada.Quit();
  bob.Quit();
}

TEST_F(LiveBoard, NothingIsDrawnWhileHeTypesAnAnswer) {
  Caller ada(game, "Ada");
  ASSERT_TRUE(ada.GetsInAndDeposits());
  ASSERT_TRUE(ada.Session().Send("d"));
  ASSERT_TRUE(ada.Answer("Enter ROW? (0..14) ", "5"));  // half his answer
  ASSERT_TRUE(ada.Await("5"));
  Caller bob(game, "Bob");
  ASSERT_TRUE(bob.GetsInAndDeposits());
  const std::size_t typed = ada.Output().size();
  EXPECT_EQ(ada.WhatComesIn(kLooksAgain), "");

  ASSERT_TRUE(ada.Session().Send("\r"));
  ASSERT_TRUE(ada.Answer("Enter COLUMN? (0..40) ", "20\r"));
  ASSERT_TRUE(ada.Await(kMenu));
  ASSERT_TRUE(ada.Await("took your germ at [3,12]", kFollows)) << ada.Output().substr(typed);
  ada.Listen(100);
  VtermScreen screen;
  screen.Feed(ada.Output());
  EXPECT_EQ(screen.Text(7, 17, 1), "C") << screen.Dump();
  EXPECT_EQ(screen.Text(9, 25, 1), "B") << screen.Dump();
  EXPECT_EQ(screen.CursorLine(), 22);
  ada.Quit();
  bob.Quit();
}

TEST_F(LiveBoard, ACallerWithoutAnsiIsToldBeforeHisNextPromptWithoutCursorMoves) {
  Caller ada(game, "Ada", "MONO");
  ASSERT_TRUE(ada.GetsInAndDeposits()) << ada.Output();
  Caller bob(game, "Bob");
  ASSERT_TRUE(bob.GetsInAndDeposits());
  const std::size_t waited = ada.Output().size();
  EXPECT_EQ(ada.WhatComesIn(kLooksAgain), "");

  ASSERT_TRUE(ada.Session().Send("\r"));
  ASSERT_TRUE(ada.Await(kMenu));
  const std::string next = ada.Output().substr(waited);
  // The line on lines of its own, before the prompt's own sequences: no cursor moves of its own.
  const std::string told = "Bob took your germ at [3,12]";
  const std::size_t at = next.find(told);
  ASSERT_NE(at, std::string::npos) << next;
  EXPECT_EQ(next.substr(0, at).find_first_not_of("\r\n"), std::string::npos) << next;
  const std::size_t prompt = next.find("\x1b[23;H", at);
  ASSERT_NE(prompt, std::string::npos) << next;
  EXPECT_EQ(next.substr(at + told.size(), prompt - at - told.size()).find_first_not_of("\r\n"),
            std::string::npos)
      << next;
  EXPECT_EQ(next.find(told, at + 1), std::string::npos);  // told once
  ada.Quit();
  bob.Quit();
}

}  // namespace
}  // namespace kx::testing
