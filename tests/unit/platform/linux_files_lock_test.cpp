// The step of a wait for a lock another open holds: it gives up after about a tick, so the one
// who waits can look at what the host asked, and takes the lock as soon as it is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/files.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

using platform::LockResult;

TEST(LinuxLockWait, StepGivesUpWhileAnotherHoldsTheLockAndTakesItOnceLetGo) {
  FakePlatform fake;  // a fresh directory
  platform::LinuxFileSystem mine;
  platform::LinuxFileSystem other;
  ASSERT_EQ(other.TryLock("T.LCK"), LockResult::kTaken);
  EXPECT_EQ(mine.WaitLock("T.LCK"), LockResult::kBusy);
  EXPECT_EQ(mine.TryLock("T.LCK"), LockResult::kBusy);

  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.Unlock("T.LCK");
  });
  LockResult result = LockResult::kBusy;
  for (int step = 0; step < 100 && result == LockResult::kBusy; ++step)
    result = mine.WaitLock("T.LCK");
  letGo.join();
  EXPECT_EQ(result, LockResult::kTaken);
  EXPECT_EQ(other.TryLock("T.LCK"), LockResult::kBusy);
}

TEST(LinuxLockWait, LockFileThatCannotBeHadFails) {
  FakePlatform fake;
  platform::LinuxFileSystem mine;
  EXPECT_EQ(mine.WaitLock("no/such/dir/T.LCK"), LockResult::kFailed);
}

}  // namespace
}  // namespace kx::testing
