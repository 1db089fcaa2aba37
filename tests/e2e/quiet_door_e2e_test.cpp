// A caller sitting at the menu costs the machine nothing while the game does not change: strace,
// attached to his door for two seconds, sees no system call but the one sleep the door was
// already in. Another node's save in such a window wakes it, so the trace is not blind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_files.h"
#include "support/pty_session.h"
#include "support/tools.h"

namespace kx::testing {
namespace {

constexpr int kWait = 8000;  // milliseconds for any one screen to arrive
constexpr const char* kMenu = "Enter option? (CDFHMQRSVW!?) ";
constexpr int kFollows = 1500;  // a save reaches a watching caller's screen well within this
constexpr int kStill = 500;     // milliseconds without output that show a door has drawn all
constexpr auto kQuietWindow = std::chrono::seconds(2);

// A local ANSI caller at his own terminal, with a drop file and configuration of his own.
bool StartCaller(const TempGameDirectory& game, const std::string& name, PtySession& door) {
  const std::string drop = "DROP-" + name + ".BBS";
  game.Write(drop, DropFileText({.name = name.c_str(), .colour = "COLOR"}));
  std::string config = ConfigFileText({.options = "4"});
  config.replace(config.find("CALLINFO.BBS"), 12, drop);
  game.Write("CFG-" + name, config);
  return door.Start(KX_BINARY, {"CFG-" + name}, game.Path()) &&
         door.ReadUntil("key to continue...", kWait) && door.Send(" ") &&
         door.ReadUntil(kMenu, kWait);
}

// strace attached to a running door, every thread of it, writing the calls it sees to a file.
class Trace {
 public:
  // False when strace cannot attach here (ptrace not permitted); why is in Why().
  bool Attach(pid_t door, const std::string& file) {
    const std::string strace = FindTool("strace");
    if (strace.empty()) return false;
    file_ = file;
    return tracer_.Start(strace, {"-f", "-p", std::to_string(door), "-o", file}, "/") &&
           tracer_.ReadUntil("attached", kWait);
  }
  std::string Why() const { return tracer_.Output().empty() ? "no strace" : tracer_.Output(); }
  // Detaches and gives the calls traced, without the pid strace writes in front of each.
  std::vector<std::string> Detach() {
    ::kill(tracer_.Pid(), SIGINT);
    tracer_.WaitExit(kWait);
    std::vector<std::string> calls;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      const std::size_t call = line.find_first_not_of(' ', line.find(' '));  // past the pid
      if (call != std::string::npos) calls.push_back(line.substr(call));
    }
    return calls;
  }

 private:
  PtySession tracer_;
  std::string file_;
};

// The one call a door asleep at the menu may show: the ppoll that was under way when strace
// came, still under way when it left ("<detached ...>"), never returning. strace writes it as one
// line, or split in two ("<unfinished ...>", "<... ppoll resumed>") should another line come
// between; a result (" = ") would mean the door woke.
bool IsTheSleepUnderWay(const std::string& call) {
  const bool ppoll = call.rfind("ppoll(", 0) == 0 || call.rfind("<... ppoll resumed>", 0) == 0;
  return ppoll && call.find(" = ") == std::string::npos;
}

// Waits until the door has sent nothing for half a second and sleeps (its state in /proc "S").
bool Settled(PtySession& door) {
  for (int waited = 0; waited < kWait; waited += kStill) {
    const std::size_t shown = door.Output().size();
    door.ReadUntil("\x01", kStill);  // only to take what comes
    std::ifstream stat("/proc/" + std::to_string(door.Pid()) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    if (door.Output().size() == shown && state == "S") return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& calls) {
  std::ostringstream text;
  for (const std::string& call : calls) text << call << '\n';
  return text.str();
}

TEST(QuietDoor, ACallerAtTheMenuMakesNoSystemCallWhileNothingChanges) {
  TempGameDirectory game;
  game.Write("ORVANDE.BYE", "Bye!\r\n");
  game.Write("KULVA.CFG", ConfigFileText({.options = "4"}));
  PtySession ada;
  ASSERT_TRUE(StartCaller(game, "Ada", ada)) << ada.Output();
  ASSERT_TRUE(Settled(ada));

  Trace quiet;
  if (!quiet.Attach(ada.Pid(), game.Path() + "/.quiet"))
    GTEST_SKIP() << "strace cannot attach here: " << quiet.Why();
  std::this_thread::sleep_for(kQuietWindow);
  const std::vector<std::string> asleep = quiet.Detach();
  ASSERT_FALSE(asleep.empty());
  std::vector<std::string> awake;
  for (const std::string& call : asleep)
    if (!IsTheSleepUnderWay(call)) awake.push_back(call);
  EXPECT_EQ(Joined(awake), "");
  EXPECT_NE(asleep.back().find("<detached ...>"), std::string::npos) << Joined(asleep);

  // Bob's deposit saves the game in the next window: Ada's door wakes, reads and draws.
  Trace woken;
  ASSERT_TRUE(woken.Attach(ada.Pid(), game.Path() + "/.woken")) << woken.Why();
  PtySession bob;
  ASSERT_TRUE(StartCaller(game, "Bob", bob)) << bob.Output();
  ASSERT_TRUE(bob.Send("d") && bob.ReadUntil("Enter ROW? (0..14) ", kWait) && bob.Send("3\r") &&
              bob.ReadUntil("Enter COLUMN? (0..40) ", kWait) && bob.Send("12\r") &&
              bob.ReadUntil(kMenu, kWait));
  ada.ReadUntil("\x01", kFollows);  // only to take what his screen is sent meanwhile
  const std::string calls = Joined(woken.Detach());
  EXPECT_NE(calls.find("read("), std::string::npos) << calls;
  EXPECT_NE(calls.find("write(1, "), std::string::npos) << calls;
}

}  // namespace
}  // namespace kx::testing
