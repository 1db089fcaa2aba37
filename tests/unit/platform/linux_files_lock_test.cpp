// The step of a wait for a lock another open holds: it gives up after about a tick, so the one
// who waits can look at what the host asked, and takes the lock as soon as it is let go.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/linux/files.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

using platform::LockResult;

// One step of `mine`'s wait for "T.LCK", on a thread of its own, given 1 s to return: a step
// that does not give up while `other` holds the lock fails the test instead of hanging it.
// `other` then lets go, so the step ends.
LockResult StepWithin1s(platform::LinuxFileSystem& mine, platform::LinuxFileSystem& other) {
  // The step's timer signal goes to the process: only the waiting thread lets it in.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &alarm, &before);
  std::future<LockResult> step = std::async(std::launch::async, [&] {
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    return mine.WaitLock("T.LCK");
  });
  bool returned = step.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  if (!returned) other.Unlock("T.LCK");
  LockResult result = step.get();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_TRUE(returned) << "the step waited on while the lock was held";
  return result;
}

TEST(LinuxLockWait, StepGivesUpWhileAnotherHoldsTheLockAndTakesItOnceLetGo) {
  FakePlatform fake;  // a fresh directory
  platform::LinuxFileSystem mine;
  platform::LinuxFileSystem other;
  ASSERT_EQ(other.TryLock("T.LCK"), LockResult::kTaken);
  ASSERT_EQ(StepWithin1s(mine, other), LockResult::kBusy);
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
