// The event log: caller lines, creation lines and the daily trimming, byte for byte on disk.
#include "timekeeping/event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "session/config.h"
#include "session/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

class EventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    runState.runStart = fake.clock.CalendarSeconds();
    runState.startTime = TimeOfDay{5, 14, 0, 0};
  }
  // Lets `seconds` of the run pass.
  void Elapse(int seconds) { fake.clock.startSeconds += seconds; }

  FakePlatform fake;
};

TEST_F(EventLog, FirstEntryStartsAMissingLog) {
  runState.secondsAllowed = 600;
  LogEvent("Sysop Access");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "File Created: File missing [07-Mar-1991 14:05 0000]\r\n"
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=10:00.0\r\n"
            "Sysop Access\r\n");
}

TEST_F(EventLog, CallerLineShowsTheCallerAndTimeLeft) {
  std::snprintf(callerInfo.callerName, sizeof callerInfo.callerName, "GUEST USER");
  std::snprintf(callerInfo.portName, sizeof callerInfo.portName, "COM2");
  callerInfo.baudRate = 9600;
  doorConfig.options = 0x27;
  struct Case {
    int allowed;
    int elapsed;
    const char* rem;
  };
  const Case cases[] = {{600, 0, "rem=10:00.0"}, {5, 0, "rem=00:05.0"}, {0, 75, "rem=-1:-15.0"},
                        {0, 0, "rem=00:00.0"},   {0, 1, "rem=00:-1.0"}, {900, 132, "rem=12:48.0"}};
  for (const Case& c : cases) {
    fake.WriteFile("KULVA.ERR", "");
    runState.secondsAllowed = static_cast<std::int16_t>(c.allowed);
    runState.runStart = fake.clock.CalendarSeconds() - c.elapsed;
    LogEvent(nullptr);
    EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
              std::string("GUEST USER [COM2 9600 07-Mar-1991 14:05 0027] ") + c.rem + "\r\n")
        << c.allowed << " " << c.elapsed;
  }
}

TEST_F(EventLog, MessagesAreWrittenUnchanged) {
  fake.WriteFile("KULVA.ERR", "");
  LogEvent("100% [%s] %d");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=00:00.0\r\n100% [%s] %d\r\n");
}

TEST_F(EventLog, LogCreatedEmptiesTheLog) {
  fake.WriteFile("KULVA.ERR", "old entries\r\n");
  LogCreated("Game Init");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), "File Created: Game Init [07-Mar-1991 14:05 0000]\r\n");
}

TEST_F(EventLog, DateIsTheDateOfWritingWithTheRunsStartTime) {
  fake.WriteFile("KULVA.ERR", "");
  fake.clock.today = platform::CivilDate{1991, 3, 8};
  LogEvent(nullptr);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "UNKNOWN [COM1 2400 08-Mar-1991 14:05 0000] rem=00:00.0\r\n");
}

TEST_F(EventLog, EntryIsLostWhenTheLogCannotBeAppended) {
  fake.WriteFile("KULVA.ERR", "kept\r\n");
  fake.files.failAt = 3;  // open to check, close, then the open for appending
  LogEvent("lost");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), "kept\r\n");
}

// A log of numbered lines of `width` characters each (the line end counting as one).
std::string NumberedLines(int count, int width) {
  std::string log;
  for (int i = 0; i < count; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "%05d", i);
    log += head + std::string(static_cast<std::size_t>(width - 6), 'x') + "\r\n";
  }
  return log;
}

constexpr const char* kTruncationLine = "File Truncated: 07-Mar-1991 14h05 {0000}\r\n";

TEST_F(EventLog, TrimLeavesALogBelowTheLimit) {
  std::string log = NumberedLines(1, 4095 - 1);  // 4095 bytes with its CR LF
  ASSERT_EQ(log.size(), 4095u);
  fake.WriteFile("KULVA.ERR", log);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), log);
}

TEST_F(EventLog, TrimDropsTheOldestHalfAtTheLimit) {
  // 64 lines of 64 bytes on disk (63 characters each as read): 4096 bytes.
  std::string log = NumberedLines(64, 63);
  ASSERT_EQ(log.size(), 4096u);
  fake.WriteFile("KULVA.ERR", log);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 1);
  // 33 lines of 63 reach 2079 >= 2048: lines 0 to 32 go, line 33 comes first.
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), kTruncationLine + log.substr(33 * 64));
  EXPECT_FALSE(fake.FileExists("KULVA.TMP"));
}

// A cut by a run of root (as the tests run in CI) leaves the log to the account that owned it,
// whose runs go on writing it.
TEST_F(EventLog, TrimKeepsTheOwnerAndGroupOfTheLog) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account";
  fake.WriteFile("KULVA.ERR", NumberedLines(64, 63));
  ASSERT_EQ(chown("KULVA.ERR", 65534, 65533), 0);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 1);
  struct stat info {};
  ASSERT_EQ(stat("KULVA.ERR", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65533u);
}

TEST_F(EventLog, TrimOfALongLogDropsOnlyAbout2K) {
  std::string log = NumberedLines(625, 63);  // 40000 bytes
  fake.WriteFile("KULVA.ERR", log);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 1);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), kTruncationLine + log.substr(33 * 64));
}

TEST_F(EventLog, TrimDoesNotCopyALastLineWithoutItsEnd) {
  std::string log = NumberedLines(64, 63) + "unfinished";
  fake.WriteFile("KULVA.ERR", log);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 1);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), kTruncationLine + NumberedLines(64, 63).substr(33 * 64));
}

TEST_F(EventLog, TrimOfAMissingLogStartsANewOneWithTheFailure) {
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "File Created: File missing [07-Mar-1991 14:05 0000]\r\n"
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=00:00.0\r\n"
            "[TRIM] Cannot open file [KULVA.ERR]\r\n");
}

TEST_F(EventLog, FailedTrimAtAnyStepLeavesTheLogWhole) {
  std::string log = NumberedLines(64, 63);
  for (int failAt = 1; failAt < 200; ++failAt) {
    fake.WriteFile("KULVA.ERR", log);
    fake.files.operations = 0;
    fake.files.failAt = failAt;
    int trimmed = TRIM("KULVA.ERR", 4096);
    std::string after = fake.ReadFile("KULVA.ERR");
    if (trimmed) {
      EXPECT_EQ(after, kTruncationLine + log.substr(33 * 64)) << failAt;
    } else {
      // The log is as it was, perhaps with the entry that reports the failure after it.
      EXPECT_EQ(after.substr(0, log.size()), log) << failAt;
    }
    if (fake.files.operations < failAt) break;
  }
}

}  // namespace
}  // namespace kx::testing
