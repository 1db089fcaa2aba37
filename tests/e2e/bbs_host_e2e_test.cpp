// Whole runs of the real program behind the test BBS host (tests/host/bbs_host.py), called by a
// real telnet client on a pseudo-terminal, as a caller reaches a door today: the host hands the
// door his telnet socket (DOOR32.SYS, comm type 2), a pseudo-terminal it relays (comm type 1), or
// the door's standard input and output (DOOR32.SYS, DOOR.SYS or DORINFO1.DEF on COM0).
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/tools.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr const char* kToolsMissing =
    "the test host needs python3 and a telnet client (Debian: python3, inetutils-telnet)";

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The slot owning a square of the stored game.
std::int16_t Owner(const std::string& game, int row, int column) {
  return Word(game, 20 + (row * 41 + column) * 4 + 2);
}

bool ToolsHere() {
  return !FindTool("python3").empty() && !FindTool("telnet").empty();
}

// One call: a game directory, the host serving it and a caller's telnet client calling the host.
class HostedCall {
 public:
  HostedCall() {
    game.Write("KULVA.CFG", ConfigFileText({.options = "27", .bbsName = "E2E Test BBS"}));
    game.Write("ORVANDE.BYE", "\x1b[1;32mSee you tomorrow!\x1b[0m\r\n\x1a");
  }
  // A host still running (a test that failed on the way) is asked to end, and it ends its door
  // before it goes; one that will not is killed.
  ~HostedCall() { EndTheHost(); }
  HostedCall(const HostedCall&) = delete;
  HostedCall& operator=(const HostedCall&) = delete;

  void EndTheHost() {
    if (host.Pid() <= 0) return;
    ::kill(host.Pid(), SIGTERM);
    host.WaitExit(2 * kWait);
  }
  // The door's process, as the host names it once it has started it; -1 before.
  pid_t DoorPid() const {
    const std::string& said = host.Output();
    std::size_t at = said.find("the door is process ");
    if (at == std::string::npos) return -1;
    return static_cast<pid_t>(std::atol(said.c_str() + at + 20));
  }

  // Starts the host with `arguments` and calls it.
  void Dial(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {KX_TEST_HOST, "--door", KX_BINARY, "--game", game.Path()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(host.Start(FindTool("python3"), words, game.Path()));
    ASSERT_TRUE(host.ReadUntil("listening on 127.0.0.1 port ", kWait)) << host.Output();
    ASSERT_TRUE(host.ReadUntil("\n", kWait)) << host.Output();
    const std::string& said = host.Output();
    std::size_t at = said.find(" port ") + 6;
    std::string port = said.substr(at, said.find_first_not_of("0123456789", at) - at);
    ASSERT_TRUE(client.Start(FindTool("telnet"), {"127.0.0.1", port}, game.Path()));
  }
  void Answer(const std::string& prompt, const std::string& reply) {
    ASSERT_TRUE(client.ReadUntil(prompt, kWait)) << client.Output();
    ASSERT_TRUE(client.Send(reply));
  }
  void ReachTheMenu() {
    Answer("key to continue...", " ");
    ASSERT_TRUE(client.ReadUntil(kMenu, kWait)) << client.Output();
  }
  // Deposits a germ; `row` and `column` are typed as they are, Enter included.
  void Deposit(const std::string& row, const std::string& column) {
    ASSERT_TRUE(client.Send("d"));
    Answer("Enter ROW? (0..14) ", row);
    Answer("Enter COLUMN? (0..40) ", column);
    ASSERT_TRUE(client.ReadUntil(kMenu, kWait)) << client.Output();
  }
  // Quits, passes the farewell and is taken back to the host, which says goodbye and hangs up.
  void QuitToTheBbs() {
    ASSERT_TRUE(client.Send("q"));
    Answer("Return to BBS? (Yes,[No]) ", "y");
    ASSERT_TRUE(client.ReadUntil("See you tomorrow!", kWait)) << client.Output();
    Answer("key to continue...", " ");
    ASSERT_TRUE(client.ReadUntil("E2E Test BBS", kWait)) << client.Output();
    ASSERT_TRUE(client.ReadUntil("Back at the Kultivax test host", kWait)) << client.Output();
    EXPECT_EQ(client.WaitExit(kWait), 0) << client.Output();
    EXPECT_EQ(host.WaitExit(kWait), 0) << host.Output();
  }
  // A command to the telnet client itself, given at its escape prompt (Ctrl-]).
  void TellTheClient(const std::string& command) {
    ASSERT_TRUE(client.Send("\x1d"));
    ASSERT_TRUE(client.ReadUntil("telnet> ", kWait)) << client.Output();
    ASSERT_TRUE(client.Send(command + "\r"));
  }
  // Waits until the client is back in the call with its terminal in character mode: keys typed
  // before would be edited as a line of its own prompt.
  void BackInTheCall() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    termios settings{};
    while (::tcgetattr(client.Master(), &settings) == 0 && (settings.c_lflag & ICANON) &&
           std::chrono::steady_clock::now() < deadline)
      ::usleep(10 * 1000);
    ASSERT_EQ(settings.c_lflag & ICANON, 0u);
  }
  // The caller hangs up in the middle of his run: his client closes the connection.
  void HangUp() {
    TellTheClient("quit");
    EXPECT_EQ(client.WaitExit(kWait), 0) << client.Output();
    EXPECT_EQ(host.WaitExit(kWait), 0) << host.Output();
  }
  std::string Read(const std::string& name) const { return game.Read(name); }

  TempGameDirectory game;
  PtySession host;    // the host's terminal, the console of a door that shares it
  PtySession client;  // the caller's terminal, with his telnet client on it
};

// The caller plays a day over each line a host hands over: title, deposit, the map, quit; the
// game and the log are right when he is back at the BBS. A host that keeps the door's output in a
// log gets no status screen in it from a socket run.
TEST(BbsHost, TelnetCallerPlaysHisDayOnTheLineTheHostHandsOver) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  for (const char* way : {"socket", "tty"}) {
    SCOPED_TRACE(way);
    HostedCall call;
    std::string doorOutput = call.game.Path() + "/door-output.log";
    ASSERT_NO_FATAL_FAILURE(
        call.Dial({"--way", way, "--name", "Tel Net", "--door-output", doorOutput}));
    ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
    ASSERT_NO_FATAL_FAILURE(call.Deposit("5\r", "10\r"));
    // The deposit at row 5, column 10 was drawn on his screen in his letter.
    EXPECT_NE(call.client.Output().find("\x1b[9;15HA"), std::string::npos);
    ASSERT_TRUE(call.client.Send("s"));
    ASSERT_TRUE(call.client.ReadUntil("    01234567890123456789012345678901234567890", kWait));
    ASSERT_TRUE(call.client.ReadUntil(kMenu, kWait)) << call.client.Output();
    ASSERT_NO_FATAL_FAILURE(call.QuitToTheBbs());

    std::string saved = call.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 8), std::string("Tel Net\0", 8));
    EXPECT_EQ(Owner(saved, 5, 10), 0);
    EXPECT_EQ(Word(saved, 2480 + 44), 1);  // onboard
    std::string log = call.Read("KULVA.ERR");
    EXPECT_NE(log.find("\r\nTel Net [NOD1 115200 "), std::string::npos) << log;
    EXPECT_EQ(log.find("[INPT]"), std::string::npos) << log;
    // A serial run draws the status screen wherever standard output goes; a socket run only on a
    // terminal.
    bool drawn =
        call.Read("door-output.log").find("Press [ESCAPE] to terminate user.") != std::string::npos;
    EXPECT_EQ(drawn, std::string(way) == "tty");
    if (!drawn) {
      EXPECT_EQ(call.Read("door-output.log"), "");
    }
  }
}

// A caller whose client disconnects in the middle of his run leaves his game saved, and the log
// says his carrier dropped, as on a serial line.
TEST(BbsHost, CallerWhoDisconnectsMidRunIsSavedAsADroppedCarrier) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  struct Case {
    const char* way;
    const char* logged;
  };
  const Case cases[] = {
      {"socket", "\r\n[INPT] Dropped carrier! [10:80/6030]\r\n"},
      {"tty", "\r\n[INPT] Dropped carrier! [10:80/"},
      {"stdio", "\r\n[INPT] Dropped carrier! [0:0/0]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    HostedCall call;
    ASSERT_NO_FATAL_FAILURE(call.Dial({"--way", c.way, "--name", "Gone Gary"}));
    ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
    ASSERT_NO_FATAL_FAILURE(call.Deposit("2\r", "10\r"));
    ASSERT_NO_FATAL_FAILURE(call.HangUp());
    std::string log = call.Read("KULVA.ERR");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    std::string saved = call.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 10), std::string("Gone Gary\0", 10));
    EXPECT_EQ(Owner(saved, 2, 10), 0);
  }
}

// The byte 0xFF, which telnet sends doubled, reaches the caller once wherever it stands: in his
// name on the player list and in a file the door shows him.
TEST(BbsHost, NameAndFileHolding0xFFReachTheCallerWhole) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  HostedCall call;
  call.game.Write("ORVANDE.BYE", "\xFF\xFF See you \xFF tomorrow! \xFF\r\n\x1a");
  ASSERT_NO_FATAL_FAILURE(call.Dial({"--name",
                                     "Ren\xFF"
                                     "e Caller"}));
  ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
  ASSERT_TRUE(call.client.Send("w"));
  ASSERT_TRUE(
      call.client.ReadUntil("Ren\xFF"
                            "e Caller",
                            kWait))
      << call.client.Output();
  ASSERT_NO_FATAL_FAILURE(call.Answer("key to continue...", " "));
  ASSERT_TRUE(call.client.ReadUntil(kMenu, kWait)) << call.client.Output();
  ASSERT_TRUE(call.client.Send("q"));
  ASSERT_NO_FATAL_FAILURE(call.Answer("Return to BBS? (Yes,[No]) ", "y"));
  ASSERT_TRUE(call.client.ReadUntil("\xFF\xFF See you \xFF tomorrow! \xFF", kWait))
      << call.client.Output();
  ASSERT_NO_FATAL_FAILURE(call.Answer("key to continue...", " "));
  const std::string& shown = call.client.Output();
  std::size_t farewell = shown.find("\xFF\xFF See you \xFF tomorrow! \xFF");
  EXPECT_NE(shown[farewell - 1], '\xFF');
  EXPECT_NE(shown[farewell + 24], '\xFF');
  EXPECT_EQ(call.client.WaitExit(kWait), 0) << call.client.Output();
  EXPECT_EQ(call.host.WaitExit(kWait), 0) << call.host.Output();
  EXPECT_EQ(call.Read("KULVA.DAT").substr(2480, 13), std::string("Ren\xFF"
                                                                 "e Caller\0",
                                                                 13));
  EXPECT_EQ(call.Read("KULVA.ERR").find("Invalid character"), std::string::npos);
}

// What the client sends of its own while the caller types (an "are you there", a no-operation,
// a change of its binary mode) never turns into keys: the row typed around them is 12.
TEST(BbsHost, NegotiationsTheClientSendsWhileTheCallerTypesAreNoKeys) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  HostedCall call;
  ASSERT_NO_FATAL_FAILURE(call.Dial({}));
  ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
  ASSERT_TRUE(call.client.Send("d"));
  ASSERT_NO_FATAL_FAILURE(call.Answer("Enter ROW? (0..14) ", "1"));
  ASSERT_TRUE(call.client.ReadUntil("1", kWait));
  for (const char* command : {"send ayt", "send nop", "toggle outbinary"}) {
    ASSERT_NO_FATAL_FAILURE(call.TellTheClient(command));
    ASSERT_NO_FATAL_FAILURE(call.BackInTheCall());
  }
  ASSERT_TRUE(call.client.Send("2\r"));
  ASSERT_NO_FATAL_FAILURE(call.Answer("Enter COLUMN? (0..40) ", "10\r"));
  ASSERT_TRUE(call.client.ReadUntil(kMenu, kWait)) << call.client.Output();
  ASSERT_NO_FATAL_FAILURE(call.QuitToTheBbs());
  EXPECT_EQ(Owner(call.Read("KULVA.DAT"), 12, 10), 0);
  EXPECT_EQ(call.Read("KULVA.ERR").find("Invalid character"), std::string::npos)
      << call.Read("KULVA.ERR");
}

// A host that is ended in the middle of a call (as a failing test ends it) ends its door
// before it goes, on every way it hands the caller over.
TEST(BbsHost, HostThatIsEndedEndsItsDoorFirst) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  for (const char* way : {"socket", "tty", "stdio"}) {
    SCOPED_TRACE(way);
    HostedCall call;
    ASSERT_NO_FATAL_FAILURE(call.Dial({"--way", way, "--name", "Left Lars"}));
    ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
    ASSERT_TRUE(call.host.ReadUntil("the door is process ", kWait)) << call.host.Output();
    ASSERT_TRUE(call.host.ReadUntil("\n", kWait)) << call.host.Output();
    pid_t door = call.DoorPid();
    ASSERT_GT(door, 0) << call.host.Output();
    ASSERT_EQ(::kill(door, 0), 0);  // the door plays
    call.EndTheHost();
    EXPECT_NE(call.host.Output().find("ending the door"), std::string::npos) << call.host.Output();
    EXPECT_EQ(::kill(door, 0), -1);  // gone, and waited for: not even a zombie is left
    EXPECT_EQ(errno, ESRCH);
  }
}

// A door that shares the host's terminal draws the status screen on it, and the sysop's ESC
// there ends the caller's run, on a socket as on a serial line.
TEST(BbsHost, SysopAtTheHostsTerminalWatchesASocketRunAndCanEndIt) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  HostedCall call;
  ASSERT_NO_FATAL_FAILURE(call.Dial({"--name", "Watched Walt"}));
  ASSERT_TRUE(call.host.ReadUntil("Press [ESCAPE] to terminate user.", kWait))
      << call.host.Output();
  EXPECT_NE(call.host.Output().find("NOD1"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
  ASSERT_TRUE(call.host.Send("\x1b"));
  ASSERT_TRUE(call.client.ReadUntil(" SYSOP EMERGENCY TERMINATION ", kWait))
      << call.client.Output();
  EXPECT_EQ(call.client.WaitExit(kWait), 0) << call.client.Output();
  EXPECT_EQ(call.host.WaitExit(kWait), 0) << call.host.Output();
  EXPECT_NE(call.Read("KULVA.ERR").find("\r\nSysop Termination!!\r\n"), std::string::npos);
  EXPECT_EQ(call.Read("KULVA.DAT").size(), 4100u);
}

// A host that hands the caller over on the door's standard input and output with any of the
// three drop files on COM0: the door serves him at the console.
TEST(BbsHost, CallerOnTheConsolePlaysWithEachDropFile) {
  if (!ToolsHere()) GTEST_SKIP() << kToolsMissing;
  for (const char* drop : {"door32", "doorsys", "dorinfo"}) {
    SCOPED_TRACE(drop);
    HostedCall call;
    ASSERT_NO_FATAL_FAILURE(call.Dial({"--way", "stdio", "--drop", drop, "--name", "Con Sol"}));
    ASSERT_NO_FATAL_FAILURE(call.ReachTheMenu());
    ASSERT_NO_FATAL_FAILURE(call.Deposit("7\r", "3\r"));
    ASSERT_NO_FATAL_FAILURE(call.QuitToTheBbs());
    std::string saved = call.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 8), std::string("Con Sol\0", 8));
    EXPECT_EQ(Owner(saved, 7, 3), 0);
  }
}

}  // namespace
}  // namespace kx::testing
