// The Windows clock's sleeps around the host's request to end the run: the request ends the sleep
// it comes in at once, and the sleeps of the run's ending after it still sleep their ticks. The
// request stays for the rest of its process, so the case runs in a process of its own: this
// program started again with only that case chosen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/windows/services.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

constexpr DWORD kWaitMs = 10000;  // reached only when something is broken

// Runs this test program again with `arguments`; its exit status, or -1 when it cannot start
// or has not ended within kWaitMs (it is then ended).
int RunThisProgramWith(const std::wstring& arguments) {
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return -1;
  std::wstring line = L"\"" + std::wstring(program) + L"\" " + arguments;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child))
    return -1;
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(child.hProcess, kWaitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(child.hProcess, &status);
  } else {
    TerminateProcess(child.hProcess, 99);
    WaitForSingleObject(child.hProcess, kWaitMs);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

TEST(WindowsClock, AnEndRequestEndsASleepAtOnceAndTheSleepsAfterItStillSleep) {
  EXPECT_EQ(RunThisProgramWith(L"--gtest_also_run_disabled_tests "
                               L"--gtest_filter=DISABLED_WindowsClockOwnProcess.*AtOnce*"),
            0);
}

// A request that lands between the caller's look at it and his sleep ends that sleep at once,
// however long it was to be; the next sleeps sleep their ticks.
TEST(WindowsClock, AnEndRequestJustBeforeALongSleepEndsIt) {
  EXPECT_EQ(
      RunThisProgramWith(L"--gtest_also_run_disabled_tests "
                         L"--gtest_filter=DISABLED_WindowsClockOwnProcess.*BeforeALongSleep*"),
      0);
}

// Run only by the case above, in its own process. The host's end request (a Ctrl-Break once the
// break is the host's) comes 10 ms into a tick's sleep.
TEST(DISABLED_WindowsClockOwnProcess, AnEndRequestEndsASleepAtOnceAndTheSleepsAfterItStillSleep) {
  FakePlatform fake;
  platform::WindowsProcess process;
  process.InstallBreakHandler();
  process.HandBreakToHost();
  platform::WindowsClock clock;
  platform::Sys().clock = &clock;
  clock.SleepOneTick();
  const std::uint32_t tick = clock.BiosTicks();
  std::thread host([] {
    Sleep(10);
    platform::OnControlEvent(CTRL_BREAK_EVENT);
  });
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{}), platform::Wake::kSignal);
  host.join();
  EXPECT_EQ(clock.BiosTicks(), tick);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{}), platform::Wake::kTick) << i;
  EXPECT_GE(clock.BiosTicks() - tick, 3u);
}

TEST(DISABLED_WindowsClockOwnProcess, AnEndRequestJustBeforeALongSleepEndsIt) {
  FakePlatform fake;
  platform::WindowsProcess process;
  process.InstallBreakHandler();
  process.HandBreakToHost();
  platform::WindowsClock clock;
  platform::Sys().clock = &clock;
  clock.SleepOneTick();
  const std::uint32_t tick = clock.BiosTicks();
  platform::OnControlEvent(CTRL_BREAK_EVENT);  // after the caller's look, before his sleep
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.ticks = 2184}), platform::Wake::kSignal);
  EXPECT_EQ(clock.BiosTicks(), tick);
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{}), platform::Wake::kTick);
}

}  // namespace
}  // namespace kx::testing
