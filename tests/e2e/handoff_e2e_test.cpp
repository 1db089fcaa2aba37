// A caller handed to the real program on its standard input and output, as a BBS host hands
// him over (on a terminal that is or is not the door's controlling terminal, or on the socket of
// his connection), and the host then dropping the line or telling the door to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr int kDrop = -1;    // the host closes its side of the caller's connection
constexpr int kNothing = 0;

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void Act(PtySession& door, int what) {
  if (what == kDrop) {
    door.CloseTerminal();
  } else if (what != kNothing) {
    ::kill(door.Pid(), what);
  }
}

TEST(Handover, HostEndingTheCallersRunSavesItAsALostCarrier) {
  struct Case {
    const char* name;
    Handover handover;
    const char* erase;  // the caller's erase key
    const char* typed;  // what he types at the menu before his deposit
    int first;          // what the host does to end it: kDrop or a signal
    int second;         // and 50 ms later
  };
  const Case cases[] = {
      {"hang-up, SIGTERM 50 ms later", Handover::kControllingTerminal, "\x7F", "", kDrop, SIGTERM},
      {"SIGHUP, SIGTERM 50 ms later", Handover::kControllingTerminal, "\x7F", "", SIGHUP, SIGTERM},
      {"SIGTERM alone", Handover::kControllingTerminal, "\x7F", "", SIGTERM, kNothing},
      {"SIGTERM, SIGHUP 50 ms later", Handover::kControllingTerminal, "\b", "", SIGTERM, SIGHUP},
      {"SIGHUP alone", Handover::kControllingTerminal, "\x7F", "", SIGHUP, kNothing},
      {"caller's Ctrl-C and Ctrl-\\ are keys; the host's SIGINT", Handover::kControllingTerminal,
       "\x7F", "\x03\x1C", SIGINT, kNothing},
      {"not the controlling terminal: hang-up, SIGTERM", Handover::kTerminal, "\x7F", "\x03", kDrop,
       SIGTERM},
      {"not the controlling terminal: SIGTERM alone", Handover::kTerminal, "\b", "", SIGTERM,
       kNothing},
      {"socket: closed, SIGTERM 50 ms later", Handover::kSocket, "\x7F", "", kDrop, SIGTERM},
      {"socket: SIGTERM alone", Handover::kSocket, "\b", "\x03", SIGTERM, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempGameDirectory game;
    game.Write("KULVA.CFG", ConfigFileText({.options = "27"}));
    game.Write("CALLINFO.BBS", DropFileText({.name = "Local Lou"}));
    PtySession door;
    ASSERT_TRUE(door.Start(KX_BINARY, {}, game.Path(), c.handover));

    // One key, no Enter, passes the title: the keys come one at a time.
    ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
    if (c.handover != Handover::kSocket) {
      termios during{};
      ASSERT_EQ(tcgetattr(door.Master(), &during), 0);
      EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    }
    ASSERT_TRUE(door.Send(" "));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(std::string(c.typed) + "d"));
    // Row 1, erased, then 2: the door echoes and edits the answer itself.
    ASSERT_TRUE(door.ReadUntil("Enter ROW? (0..14) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(std::string("1") + c.erase + "2\r"));
    ASSERT_TRUE(door.ReadUntil("1\b \b2", kWait)) << door.Output();
    ASSERT_TRUE(door.ReadUntil("Enter COLUMN? (0..40) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("10\r"));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();

    Act(door, c.first);
    if (c.second != kNothing) {
      ::usleep(50 * 1000);
      Act(door, c.second);
    }
    EXPECT_EQ(door.WaitExit(kWait), 0);

    std::string log = game.Read("KULVA.ERR");
    EXPECT_NE(log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dropped carrier"), log.rfind("Dropped carrier")) << log;  // ended once
    for (const char* key : {"\x03", "\x1C"}) {
      bool typed = std::string(c.typed).find(key) != std::string::npos;
      std::string logged =
          std::string("[INPT] Invalid character! [hex ") + (key[0] == 3 ? "3" : "1c") + "]\r\n";
      EXPECT_EQ(log.find(logged) != std::string::npos, typed) << log;
    }
    // The deposit at row 2, column 10 was saved, with the caller in slot 0.
    std::string saved = game.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 10), std::string("Local Lou\0", 10));
    EXPECT_EQ(Word(saved, 20 + (2 * 41 + 10) * 4 + 2), 0);
  }
}

}  // namespace
}  // namespace kx::testing
