// The real program ending when the host says so, whatever holds it up: a caller who has stopped
// reading while screens are on their way to him, and another process holding the event log's
// lock or the game's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/game_files.h"
#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWait = 5000;  // milliseconds for any one screen to arrive
using SteadyClock = std::chrono::steady_clock;

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void WriteGame(const TempGameDirectory& game) {
  game.Write("KULVA.CFG", ConfigFileText({.options = "27"}));
  game.Write("CALLINFO.BBS", DropFileText({.name = "Local Lou"}));
}

// The system call the process `pid` is in now (-1 when it is running or cannot be looked at).
long SystemCallOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(file >> number)) return -1;
  return number;
}

// True once `pid` has ended and been reaped, looked at every 10 ms for at most timeoutMs.
bool EndsWithin(pid_t pid, int timeoutMs) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (SteadyClock::now() < deadline) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    SleepMs(10);
  }
  return false;
}

// The door itself, started by a stand-in for the host on the caller's connection: the host
// waits for it and then looks at the connection as the door left it. The host's status is 0
// when the door ended with 0 and left the connection blocking, as the host had handed it over.
class HostedDoor {
 public:
  ~HostedDoor() {
    if (door_ > 0) ::kill(door_, SIGKILL);  // a door still running when the test ends
  }

  bool Start(const std::string& directory, Handover handover) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    std::string path = KX_BINARY;
    char* argv[] = {path.data(), nullptr};
    bool started = session.StartFunction(
        [&] {
          ::close(report[0]);
          pid_t door = ::fork();
          if (door == 0) {
            if (::chdir(directory.c_str()) == 0) ::execv(argv[0], argv);
            ::_exit(127);
          }
          (void)!::write(report[1], &door, sizeof door);
          int status = 0;
          ::waitpid(door, &status, 0);
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
          return (::fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) ? 2 : 0;
        },
        handover);
    ::close(report[1]);
    if (started && ::read(report[0], &door_, sizeof door_) != sizeof door_) door_ = -1;
    ::close(report[0]);
    return started && door_ > 0;
  }

  pid_t Door() const { return door_; }
  PtySession session;

 private:
  pid_t door_ = -1;
};

// The caller deposits at row 2, column 10, then asks for one map after another and reads none
// of them: the door is left in a write to his terminal that does not end. The host then ends
// the run; the door ends at once, saved as a lost carrier, the rest of the maps dropped.
TEST(DoorEnds, HostEndsTheRunOfACallerWhoStoppedReading) {
  struct Case {
    const char* name;
    Handover handover;
    int signal;
  };
  const Case cases[] = {
      {"terminal, SIGTERM", Handover::kControllingTerminal, SIGTERM},
      {"terminal, SIGHUP", Handover::kControllingTerminal, SIGHUP},
      {"not the controlling terminal, SIGTERM", Handover::kTerminal, SIGTERM},
      {"socket, SIGTERM", Handover::kSocket, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempGameDirectory game;
    WriteGame(game);
    HostedDoor host;
    ASSERT_TRUE(host.Start(game.Path(), c.handover));
    PtySession& door = host.session;
    ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
    ASSERT_TRUE(door.Send(" "));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("d"));
    ASSERT_TRUE(door.ReadUntil("Enter ROW? (0..14) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("2\r"));
    ASSERT_TRUE(door.ReadUntil("Enter COLUMN? (0..40) ", kWait)) << door.Output();
    ASSERT_TRUE(door.Send("10\r"));
    ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();

    ASSERT_TRUE(door.Send(std::string(60, 'S')));  // 60 maps, far more than the line holds
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(kWait);
    while (SystemCallOf(host.Door()) != SYS_write && SteadyClock::now() < deadline) SleepMs(10);
    ASSERT_EQ(SystemCallOf(host.Door()), SYS_write) << "the door is not held in a write";
    SleepMs(100);
    ASSERT_EQ(SystemCallOf(host.Door()), SYS_write) << "the door is not held in a write";

    ::kill(host.Door(), c.signal);
    EXPECT_TRUE(EndsWithin(host.Door(), 1000)) << "the door still writes";
    EXPECT_EQ(door.WaitExit(kWait), 0) << "the door's status, or the line left non-blocking";

    std::string log = game.Read("KULVA.ERR");
    EXPECT_NE(log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dropped carrier"), log.rfind("Dropped carrier")) << log;  // ended once
    std::string saved = game.Read("KULVA.DAT");
    ASSERT_EQ(saved.size(), 4100u);
    EXPECT_EQ(saved.substr(2480, 10), std::string("Local Lou\0", 10));
    EXPECT_EQ(Word(saved, 20 + (2 * 41 + 10) * 4 + 2), 0);  // his germ at row 2, column 10
  }
}

// Another process holds KULVA.ERR.LCK, as a node does while it appends to the log or cuts it.
class LogLockHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGame(game);
    lock = ::open((game.Path() + "/KULVA.ERR.LCK").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ASSERT_TRUE(door.Start(KX_BINARY, {}, game.Path()));
  }
  void TearDown() override {
    if (lock >= 0) ::close(lock);
  }
  void LetGo() {
    ::close(lock);
    lock = -1;
  }
  // The log as the door has written it so far.
  std::string Log() const { return game.Exists("KULVA.ERR") ? game.Read("KULVA.ERR") : ""; }

  TempGameDirectory game;
  int lock = -1;
  PtySession door;
};

constexpr const char* kLockComplaint =
    "kultivax: another process holds the event log's lock KULVA.ERR.LCK; logging without it";

TEST_F(LogLockHeld, TheDoorWaitsForTheLogUntilTheHolderLetsGo) {
  EXPECT_FALSE(door.ReadUntil("key to continue...", 1000)) << door.Output();
  EXPECT_EQ(Log(), "");  // nothing logged while the lock was held
  LetGo();
  EXPECT_TRUE(door.ReadUntil("key to continue...", 1000)) << door.Output();
  EXPECT_NE(Log().find("Local Lou ["), std::string::npos) << Log();
  EXPECT_EQ(door.Output().find("kultivax:"), std::string::npos) << door.Output();
}

TEST_F(LogLockHeld, ARunTheHostEndsEndsAtOnce) {
  EXPECT_FALSE(door.ReadUntil("key to continue...", 500)) << door.Output();
  ::kill(door.Pid(), SIGTERM);
  EXPECT_EQ(door.WaitExit(1000), 0);
  EXPECT_NE(Log().find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << Log();
}

TEST_F(LogLockHeld, AHolderThatKeepsItHoldsTheCallerAFewSecondsAtMost) {
  auto start = SteadyClock::now();
  ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
  EXPECT_GE(waited.count(), 2500);
  EXPECT_NE(door.Output().find(std::string(kLockComplaint) + "\r\n"), std::string::npos)
      << door.Output();
  EXPECT_NE(Log().find("Local Lou ["), std::string::npos) << Log();
  // The rest of the run does not wait again, and says so no more.
  ASSERT_TRUE(door.Send(" "));
  ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", 1000)) << door.Output();
  ::kill(door.Pid(), SIGTERM);
  EXPECT_EQ(door.WaitExit(1000), 0);
  EXPECT_EQ(door.Output().find(kLockComplaint), door.Output().rfind(kLockComplaint));
  EXPECT_NE(Log().find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << Log();
}

// Another node's command holds the game (KULVA.LCK) and does not let go, its caller's output
// stalled, while this caller's deposit waits for it: the host ends the run, and it ends at once,
// as a lost carrier, with nothing of the deposit written.
TEST(DoorEnds, HostEndsARunWaitingForTheGameAnotherNodeHolds) {
  TempGameDirectory game;
  WriteGame(game);
  PtySession door;
  ASSERT_TRUE(door.Start(KX_BINARY, {}, game.Path()));
  ASSERT_TRUE(door.ReadUntil("key to continue...", kWait)) << door.Output();
  ASSERT_TRUE(door.Send(" "));
  ASSERT_TRUE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", kWait)) << door.Output();
  ASSERT_TRUE(door.Send("d"));
  ASSERT_TRUE(door.ReadUntil("Enter ROW? (0..14) ", kWait)) << door.Output();
  ASSERT_TRUE(door.Send("2\r"));
  ASSERT_TRUE(door.ReadUntil("Enter COLUMN? (0..40) ", kWait)) << door.Output();
  int lock = ::open((game.Path() + "/KULVA.LCK").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ASSERT_TRUE(door.Send("10\r"));
  // His keys' echo reaches him while the door waits, as before any other wait.
  EXPECT_TRUE(door.ReadUntil("10\r\n", 500)) << door.Output();
  EXPECT_FALSE(door.ReadUntil("Enter option? (CDFHMQRSVW!?) ", 500)) << door.Output();
  // A second on, he is told why nothing happens while the game is still held.
  EXPECT_TRUE(door.ReadUntil("One moment: another node is saving the game...", 1500))
      << door.Output();

  ::kill(door.Pid(), SIGTERM);
  EXPECT_EQ(door.WaitExit(1000), 0) << "the door still waits for the game";
  ::close(lock);
  std::string log = game.Read("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << log;
  std::string saved = game.Read("KULVA.DAT");
  ASSERT_EQ(saved.size(), 4100u);
  EXPECT_EQ(Word(saved, 20 + (2 * 41 + 10) * 4 + 2), -1);  // no germ at row 2, column 10
}

// A remote caller waits at a prompt on his line while the sysop's console, the door's standard
// output, is a pipe that nobody reads any more, full to the brim (a host that has stopped
// relaying it): the host's end request ends the run at once, saved as a lost carrier, though
// the status screen has more to show.
TEST(DoorEnds, HostEndsARunWhoseConsoleIsAFullPipe) {
  TempGameDirectory game;
  game.Write("KULVA.CFG", ConfigFileText({.options = "27"}));
  game.Write("CALLINFO.BBS", DropFileText({.name = "Remote Rita", .remote = true}));
  PtyLine line;
  ASSERT_TRUE(line.Open(game.Path(), 1));
  int keys[2];
  int console[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
  // A second open of the pipe's writing end: the test fills the pipe through it without waiting,
  // leaving the door's own open of it blocking, as the host handed it over.
  int filler = ::open(("/proc/self/fd/" + std::to_string(console[1])).c_str(),
                      O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  PtySession door;  // the door's standard error stays on its terminal
  const std::string directory = game.Path();
  const bool started = door.StartFunction([&] {
    ::dup2(keys[0], STDIN_FILENO);
    ::dup2(console[1], STDOUT_FILENO);
    std::string path = KX_BINARY;
    char* argv[] = {path.data(), nullptr};
    if (::chdir(directory.c_str()) == 0) ::execv(argv[0], argv);
    return 127;
  });
  ::close(keys[0]);
  ::close(console[1]);
  EXPECT_TRUE(started && filler >= 0 && line.ReadUntil("key to continue...", kWait))
      << line.Output() << door.Output();
  if (filler >= 0) {
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, "x", 1) > 0) {  // the last page of the pipe too
    }
    ::close(filler);
  }
  ::kill(door.Pid(), SIGTERM);
  EXPECT_EQ(door.WaitExit(2000), 0) << "the door still waits to write " << door.Output();
  ::close(keys[1]);
  ::close(console[0]);
  std::string log = game.Read("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[INPT] Dropped carrier! [0:0/0]\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace kx::testing
