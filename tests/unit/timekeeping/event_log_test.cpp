// The event log: caller lines, creation lines and the daily trimming, byte for byte on disk; the
// log's lock shared with other nodes, and a log that cannot be written.
#include "timekeeping/event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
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

// Each entry leaves in one append, whatever it holds, so the entries of runs that the host ends
// at once (and that log without the lock) never interleave.
TEST_F(EventLog, AnEntryLeavesInOneAppend) {
  runState.secondsAllowed = 600;
  LogEvent("[DBwrit] Cannot open file [KULVA.DAT].  Aborting\n[DBwrit] No space left on device");
  ASSERT_EQ(fake.files.records.size(), 1u);
  EXPECT_EQ(fake.files.records[0],
            "File Created: File missing [07-Mar-1991 14:05 0000]\r\n"
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=10:00.0\r\n"
            "[DBwrit] Cannot open file [KULVA.DAT].  Aborting\r\n"
            "[DBwrit] No space left on device\r\n");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), fake.files.records[0]);
  LogEvent(nullptr);
  ASSERT_EQ(fake.files.records.size(), 2u);
  EXPECT_EQ(fake.files.records[1], "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=10:00.0\r\n");
}

TEST_F(EventLog, AMessageLongerThanARecordIsWrittenWhole) {
  fake.WriteFile("KULVA.ERR", "");
  const std::string message(3000, 'm');
  LogEvent(message.c_str());
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"),
            "UNKNOWN [COM1 2400 07-Mar-1991 14:05 0000] rem=00:00.0\r\n" + message + "\r\n");
}

// A new game starts the log with its creation line. Lines that another run wrote (another node,
// or the runs before this one) stay; a log of this run's lines alone starts afresh, as the log of
// a lone run that makes the first game always has.
TEST_F(EventLog, ANewGameKeepsTheLinesOfOtherRuns) {
  const std::string created = "File Created: Game Init [07-Mar-1991 14:05 0000]\r\n";
  const std::string other = "Other [COM1 2400 07-Mar-1991 14:04 0000] rem=10:00.0\r\n";
  struct Case {
    const char* what;
    std::string before;  // the log before this run, "-" when there is none
    bool loggedHere;     // this run logs an entry before the new game
    std::string after;   // what another node appends before the new game
    bool keeps;          // the log is kept, the creation line after it
  };
  const Case cases[] = {
      {"no log", "-", false, "", false},
      {"only this run's lines", "-", true, "", false},
      {"the lines of runs before", other, false, "", true},
      {"runs before, then this run's", other, true, "", true},
      {"another node's line after this run's", "-", true, other, true},
      {"another node made the log first", "", true, "", true},
  };
  for (const Case& c : cases) {
    ResetRunRecords();
    runState.runStart = fake.clock.CalendarSeconds();
    runState.startTime = TimeOfDay{5, 14, 0, 0};
    std::remove("KULVA.ERR");
    if (c.before != "-") fake.WriteFile("KULVA.ERR", c.before);
    if (c.loggedHere) LogEvent("Sysop Access");
    if (!c.after.empty()) fake.WriteFile("KULVA.ERR", fake.ReadFile("KULVA.ERR") + c.after);
    std::string log = fake.FileExists("KULVA.ERR") ? fake.ReadFile("KULVA.ERR") : "";
    LogCreated("Game Init");
    EXPECT_EQ(fake.ReadFile("KULVA.ERR"), c.keeps ? log + created : created) << c.what;
    // The new log is this run's own: a second new game in the same run starts afresh.
    if (!c.keeps) {
      LogCreated("Game Init");
      EXPECT_EQ(fake.ReadFile("KULVA.ERR"), created) << c.what;
    }
  }
  EXPECT_EQ(fake.standardError.text, "");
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
  fake.files.failAt = 2;  // the look for the log, then the append
  LogEvent("lost");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), "kept\r\n");
  // Said once on standard error, the one place left to say it.
  EXPECT_EQ(fake.standardError.text,
            "kultivax: the event log KULVA.ERR cannot be written (Input/output error)\n");
}

#if !defined(_WIN32)  // a directory in the log's place, in POSIX's words
TEST_F(EventLog, ALogThatCannotBeWrittenIsNamedOnceOnStandardError) {
  ASSERT_EQ(mkdir("KULVA.ERR", 0755), 0);  // refused to every account, root too
  LogEvent("lost");
  LogCreated("lost too");
  LogEvent("and this");
  EXPECT_EQ(fake.standardError.text,
            "kultivax: the event log KULVA.ERR cannot be written (Is a directory)\n");
}
#endif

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

#if !defined(_WIN32)  // POSIX owners and permission bits: Windows files have neither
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
#endif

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

// Another node holds the log's lock: an entry waits for it a few seconds at most, and not at
// all when the host is ending the run.
class EventLogBesideAnotherNode : public EventLog {
 protected:
  void SetUp() override {
    EventLog::SetUp();
    fake.WriteFile("KULVA.ERR", "");
    ASSERT_EQ(otherNode->TryLock("KULVA.ERR.LCK"), platform::LockResult::kTaken);
  }
  std::unique_ptr<platform::FileSystem> otherNode = platform::NewSystemFileSystem();
};

TEST_F(EventLogBesideAnotherNode, EntryWaitsUntilTheOtherNodeLetsGo) {
  std::string onDiskWhileHeld = "not looked";
  fake.clock.onTick.push_back([this, &onDiskWhileHeld](std::int64_t now) {
    if (now != 20) return;
    onDiskWhileHeld = fake.ReadFile("KULVA.ERR");
    otherNode->Unlock("KULVA.ERR.LCK");
  });
  LogEvent("after the other node");
  EXPECT_EQ(onDiskWhileHeld, "");
  EXPECT_EQ(fake.clock.totalTicks, 20);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("after the other node\r\n"), std::string::npos);
  EXPECT_EQ(fake.standardError.text, "");
  // Held by this run now, then let go: the other node can take it at once.
  EXPECT_EQ(otherNode->TryLock("KULVA.ERR.LCK"), platform::LockResult::kTaken);
}

TEST_F(EventLogBesideAnotherNode, AStuckHolderIsWaitedForThreeSecondsOnceThenNoMore) {
  LogEvent("first");
  EXPECT_EQ(fake.clock.totalTicks, 55);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: another process holds the event log's lock KULVA.ERR.LCK; logging "
            "without it\n");
  LogEvent("second");
  EXPECT_EQ(fake.clock.totalTicks, 55);
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("first\r\n"), std::string::npos);
  EXPECT_NE(log.find("second\r\n"), std::string::npos);
  EXPECT_EQ(std::count(fake.standardError.text.begin(), fake.standardError.text.end(), '\n'), 1);
}

TEST_F(EventLogBesideAnotherNode, TheLogIsNotCutWithoutItsLock) {
  std::string log = NumberedLines(64, 63);
  fake.WriteFile("KULVA.ERR", log);
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 0);
  EXPECT_EQ(fake.clock.totalTicks, 55);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), log);
  otherNode->Unlock("KULVA.ERR.LCK");
  EXPECT_EQ(TRIM("KULVA.ERR", 4096), 1);
}

// A log of this run's lines alone is emptied for a new game only under the lock: another node
// that holds it may be appending.
TEST_F(EventLogBesideAnotherNode, ANewGameEmptiesNoLogWithoutItsLock) {
  std::remove("KULVA.ERR");
  LogEvent("Sysop Access");
  std::string log = fake.ReadFile("KULVA.ERR");
  LogCreated("Initial");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR"), log + "File Created: Initial [07-Mar-1991 14:05 0000]\r\n");
}

TEST_F(EventLogBesideAnotherNode, ARunTheHostEndsDoesNotWait) {
  struct Case {
    const char* what;
    bool endRequested;
    bool hangup;
    std::int64_t ticks;  // that the entry waited
  };
  const Case cases[] = {
      {"end request", true, false, 0},
      {"hang-up of the console", false, true, 0},
      {"end request while the entry waits", false, false, 5},
  };
  for (const Case& c : cases) {
    fake.WriteFile("KULVA.ERR", "");
    fake.clock.totalTicks = 0;
    fake.clock.onTick.clear();
    fake.process.endRequested = c.endRequested;
    fake.process.hangup = c.hangup;
    if (c.ticks > 0) {
      fake.clock.onTick.push_back([this, &c](std::int64_t now) {
        if (now == c.ticks) fake.process.endRequested = true;
      });
    }
    LogEvent("[INPT] Dropped carrier! [0:0/0]");
    EXPECT_EQ(fake.clock.totalTicks, c.ticks) << c.what;
    EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[INPT] Dropped carrier! [0:0/0]\r\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(fake.standardError.text, "") << c.what;
  }
}

}  // namespace
}  // namespace kx::testing
