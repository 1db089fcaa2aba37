// The pseudo-terminal driver of the end-to-end tests, on ordinary programs: it starts them on
// a new terminal in a chosen directory, types at them, reads what they show, hangs up on them
// and reports how they ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/pty_session.h"

namespace kx::testing {
namespace {

constexpr int kWaitMs = 5000;  // reached only when something is broken

TEST(PtyDriver, RunsAProgramInItsDirectoryAndReadsItsOutput) {
  char pattern[] = "/tmp/kultivax-pty-XXXXXX";
  std::string directory = ::mkdtemp(pattern);
  std::ofstream(directory + "/NOTE.TXT") << "door notes\n";

  PtySession cat;
  ASSERT_TRUE(cat.Start("/bin/cat", {"NOTE.TXT"}, directory));  // a relative name
  EXPECT_TRUE(cat.ReadUntil("door notes", kWaitMs));
  EXPECT_EQ(cat.WaitExit(kWaitMs), 0);

  PtySession echo;
  ASSERT_TRUE(echo.Start("/bin/echo", {"one", "two"}, directory));
  EXPECT_EQ(echo.WaitExit(kWaitMs), 0);
  EXPECT_NE(echo.Output().find("one two"), std::string::npos);  // kept though never waited for

  PtySession missing;
  ASSERT_TRUE(missing.Start("/nonexistent/door", {}, directory));
  EXPECT_EQ(missing.WaitExit(kWaitMs), 127);
  std::filesystem::remove_all(directory);
}

TEST(PtyDriver, TypesAtTheProgramAndEndsItsInput) {
  PtySession cat;
  ASSERT_TRUE(cat.Start("/bin/cat", {}, ""));
  ASSERT_TRUE(cat.Send("hello\n"));
  EXPECT_TRUE(cat.ReadUntil("hello", kWaitMs));  // the terminal's echo
  EXPECT_TRUE(cat.ReadUntil("hello", kWaitMs));  // and cat's copy after it
  EXPECT_FALSE(cat.ReadUntil("hello", 50));
  ASSERT_TRUE(cat.Send("\x04"));  // end of input at the start of a line
  EXPECT_EQ(cat.WaitExit(kWaitMs), 0);
}

TEST(PtyDriver, AHangUpEndsAProgramThatLeavesItToTheSignal) {
  PtySession cat;
  ASSERT_TRUE(cat.Start("/bin/cat", {}, ""));
  cat.CloseTerminal();
  EXPECT_EQ(cat.WaitExit(kWaitMs), 128 + SIGHUP);
}

TEST(PtyDriver, AProgramThatDoesNotEndInTimeIsKilled) {
  PtySession cat;
  ASSERT_TRUE(cat.Start("/bin/cat", {}, ""));
  pid_t pid = cat.Pid();
  EXPECT_EQ(cat.WaitExit(100), -1);
  EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
}

TEST(PtyDriver, ALineIsLinkedAsAPortOfTheGameDirectory) {
  char pattern[] = "/tmp/kultivax-pty-XXXXXX";
  std::string directory = ::mkdtemp(pattern);
  {
    PtyLine line;
    ASSERT_TRUE(line.Open(directory, 2));
    char target[128] = {};
    ASSERT_GT(::readlink((directory + "/COM2").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(line.SlavePath(), target);
    // The door's side hears what the caller types and the caller reads what the door writes.
    ASSERT_TRUE(line.Send("key"));
    char got[3];
    ASSERT_EQ(::read(line.Slave(), got, sizeof got), 3);
    ASSERT_EQ(::write(line.Slave(), "shown", 5), 5);
    EXPECT_TRUE(line.ReadUntil("shown", kWaitMs));
    EXPECT_TRUE(line.LinesLeftUp());  // a fresh line has HUPCL clear
  }
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace kx::testing
