// The Windows file table on real files: locks and marks conflict between two tables as between
// two nodes (and a table's own mark is no other node's), the save's rename replaces a game that
// another node has open, and the read-only attribute stands for the permission bits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/windows/files.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

using platform::LockResult;

class WindowsFiles : public ::testing::Test {
 protected:
  // Writes `bytes` to `path` through the table; true when every step went.
  bool WriteWhole(const char* path, const std::string& bytes) {
    int file = files.Open(path, platform::OpenMode::kWrite);
    if (file == -1) return false;
    bool written = files.Write(file, bytes.data(), bytes.size()) && files.Sync(file);
    return files.Close(file) && written;
  }

  FakePlatform fake;  // a fresh temporary directory as the current one
  platform::WindowsFileSystem files;
  platform::WindowsFileSystem otherNode;
};

TEST_F(WindowsFiles, ALockIsHeldAgainstAnotherTableUntilLetGo) {
  EXPECT_EQ(files.TryLock("KULVA.LCK"), LockResult::kTaken);
  EXPECT_EQ(files.TryLock("KULVA.LCK"), LockResult::kTaken);  // held already: still ours
  EXPECT_EQ(otherNode.TryLock("KULVA.LCK"), LockResult::kBusy);
  files.Unlock("KULVA.LCK");
  EXPECT_EQ(otherNode.TryLock("KULVA.LCK"), LockResult::kTaken);
  EXPECT_EQ(files.TryLock("KULVA.LCK"), LockResult::kBusy);
  EXPECT_EQ(files.WaitLock("KULVA.LCK"), LockResult::kBusy);  // one step, a tick at most
  otherNode.Unlock("KULVA.LCK");
  EXPECT_EQ(files.WaitLock("KULVA.LCK"), LockResult::kTaken);
}

TEST_F(WindowsFiles, AMarkIsSeenByAnotherTableAndNotByItsOwn) {
  const std::uint64_t key = 0xcbf29ce484222325ull;
  EXPECT_FALSE(otherNode.MarkHeldElsewhere("KULVA.WHO", key));
  ASSERT_TRUE(files.HoldMark("KULVA.WHO", key));
  EXPECT_FALSE(files.MarkHeldElsewhere("KULVA.WHO", key));
  EXPECT_TRUE(otherNode.MarkHeldElsewhere("KULVA.WHO", key));
  EXPECT_FALSE(otherNode.MarkHeldElsewhere("KULVA.WHO", key + 1));
  // Any number may hold the same mark, and asking never lets go of one's own.
  ASSERT_TRUE(otherNode.HoldMark("KULVA.WHO", key));
  EXPECT_TRUE(files.MarkHeldElsewhere("KULVA.WHO", key));
  EXPECT_TRUE(otherNode.MarkHeldElsewhere("KULVA.WHO", key));
}

// Windows lets no file be replaced while another process has it open: the save waits for a
// reader that lets go within a moment.
TEST_F(WindowsFiles, TheSavesRenameWaitsForAReaderOfTheGameToLetGo) {
  ASSERT_TRUE(WriteWhole("KULVA.DAT", "old game"));
  int reading = otherNode.Open("KULVA.DAT", platform::OpenMode::kRead);
  ASSERT_NE(reading, -1);
  ASSERT_TRUE(WriteWhole("KULVA.NEW", "new game"));
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    otherNode.Close(reading);
  });
  EXPECT_TRUE(files.Rename("KULVA.NEW", "KULVA.DAT")) << files.LastFailure();
  reader.join();
  EXPECT_TRUE(files.SyncDirectory("."));
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), "new game");
  EXPECT_TRUE(files.Missing("KULVA.NEW"));
}

TEST_F(WindowsFiles, AReadOnlyFileIsNotWritableAndShowsNoWriteBit) {
  ASSERT_TRUE(WriteWhole("KULVA.DAT", "game"));
  EXPECT_TRUE(files.MayWrite("KULVA.DAT"));
  EXPECT_EQ(files.PermissionBits("KULVA.DAT"), 0644);
  int file = files.Open("KULVA.DAT", platform::OpenMode::kAppend);
  ASSERT_NE(file, -1);
  EXPECT_TRUE(files.SetPermissionBits(file, 0444));
  EXPECT_TRUE(files.Close(file));
  EXPECT_FALSE(files.MayWrite("KULVA.DAT"));
  EXPECT_EQ(files.PermissionBits("KULVA.DAT"), 0444);
  EXPECT_TRUE(files.MayCreateFilesIn("."));
  EXPECT_FALSE(files.Missing("KULVA.DAT"));
  EXPECT_TRUE(files.Missing("KULVA.NOT"));
  EXPECT_EQ(files.Open("KULVA.NOT", platform::OpenMode::kRead), -1);
  EXPECT_STRNE(files.LastFailure(), "");
  // Made writable again, so the temporary directory can be removed.
  file = files.Open("KULVA.DAT", platform::OpenMode::kRead);
  ASSERT_NE(file, -1);
  EXPECT_TRUE(files.SetPermissionBits(file, 0644));
  EXPECT_TRUE(files.Close(file));
}

// The watch for saves: a rename in the directory signals it.
TEST_F(WindowsFiles, ARenameInTheGameFolderIsSeen) {
  ASSERT_TRUE(files.WatchRenamesOnto(".", "KULVA.DAT"));
  EXPECT_FALSE(files.TakeRenames());
  ASSERT_TRUE(WriteWhole("KULVA.DAT.NEW", "game"));
  ASSERT_TRUE(otherNode.Rename("KULVA.DAT.NEW", "KULVA.DAT"));
  bool seen = false;
  // The system signals the change as it notes it, a moment after the rename.
  for (int look = 0; look < 100 && !seen; ++look) {
    seen = files.TakeRenames();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace kx::testing
