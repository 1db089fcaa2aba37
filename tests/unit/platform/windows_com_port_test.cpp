// A door's sleep on a COM port: a byte the caller sends ends it at once, on a port the door opens
// and on a host's handle opened for overlapped calls; a host's handle is given back with its event
// mask and time-outs as found. The cases need two COM ports joined to each other (COM1 the
// caller's, COM2 the caller's far end): tests/windows/com_port_wait.sh makes them under wine and
// runs them.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/platform.h"
#include "platform/windows/services.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

constexpr int kPort = 1;
constexpr int kLongSleepTicks = 182;   // ten seconds, which a byte cuts short
constexpr ULONGLONG kAtOnceMs = 2000;  // far short of the long sleep, far past a tick
constexpr DWORD kByteTravelMs = 200;   // for a byte to cross the joined ports

// The caller's far end of the line: what he types comes out on COM1.
class FarEnd {
 public:
  FarEnd()
      : handle_(CreateFileA("\\\\.\\COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr)) {}
  ~FarEnd() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Type(char key) {
    DWORD put = 0;
    WriteFile(handle_, &key, 1, &put, nullptr);
  }

 private:
  HANDLE handle_;
};

// A door with the real clock and COM ports, its line at 38400 8N1.
struct ComPortDoor {
  FakePlatform fake;
  platform::WindowsClock clock;
  platform::WindowsSerialLibrary serial;
  FarEnd farEnd;

  ComPortDoor() {
    platform::Sys().clock = &clock;
    platform::Sys().serial = &serial;
  }
  bool SetLine() {
    platform::SerialLineParams params{};
    params.baud = 38400;
    params.dataBits = 8;
    params.stopBits = 1;
    return serial.SetLine(kPort, params) == platform::kSerialOk;
  }
  // A sleep on the line of kLongSleepTicks, during which the far end types `key` after
  // kByteTravelMs; how the sleep ended and how long it took.
  platform::Wake SleepWhileTyped(char key, ULONGLONG& tookMs) {
    std::thread caller([this, key] {
      Sleep(kByteTravelMs);
      farEnd.Type(key);
    });
    const ULONGLONG start = GetTickCount64();
    platform::Wake wake =
        clock.SleepUntilTickOr(platform::SleepWatch{.port = kPort, .ticks = kLongSleepTicks});
    tookMs = GetTickCount64() - start;
    caller.join();
    return wake;
  }
  // The key that ended a sleep, as the game reads it.
  int KeyRead() {
    serial.Pump();
    unsigned char ch = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    return serial.ReadChar(kPort, ch, waiting, errors) == platform::kSerialOk ? ch : -1;
  }
};

TEST(DISABLED_WindowsComPort, AByteEndsALongSleepAtOnceOnAPortTheDoorOpens) {
  ComPortDoor door;
  ASSERT_TRUE(door.farEnd.Open());
  ASSERT_EQ(door.serial.Open(kPort, 1024, 1024), platform::kSerialOk) << door.serial.LastFailure();
  ASSERT_TRUE(door.SetLine());
  for (char key : {'k', 'q'}) {
    ULONGLONG tookMs = 0;
    EXPECT_EQ(door.SleepWhileTyped(key, tookMs), platform::Wake::kLine) << key;
    EXPECT_LT(tookMs, kAtOnceMs) << key;
    EXPECT_EQ(door.KeyRead(), key);
  }
  // A byte that came before the sleep ends it without waiting at all.
  door.farEnd.Type('x');
  Sleep(kByteTravelMs);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(door.clock.SleepUntilTickOr(platform::SleepWatch{.port = kPort, .ticks = 182}),
            platform::Wake::kLine);
  EXPECT_LT(GetTickCount64() - start, kAtOnceMs);
  EXPECT_EQ(door.KeyRead(), 'x');
  // With every byte taken, nothing is news: a sleep sleeps its ticks.
  EXPECT_EQ(door.clock.SleepUntilTickOr(platform::SleepWatch{.port = kPort, .ticks = 3}),
            platform::Wake::kTick);
  EXPECT_EQ(door.serial.Close(kPort), platform::kSerialOk);
}

// A host's handle: one opened for overlapped calls wakes a sleep at once; a synchronous one is
// served as before. Either carries the caller's bytes both ways and is given back as found.
TEST(DISABLED_WindowsComPort, AHostsHandleIsServedAndGivenBackAsFound) {
  for (bool overlapped : {true, false}) {
    ComPortDoor door;
    ASSERT_TRUE(door.farEnd.Open());
    HANDLE host = CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    ASSERT_NE(host, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS hostTimeouts{50, 2, 100, 3, 200};
    ASSERT_TRUE(SetCommTimeouts(host, &hostTimeouts));
    ASSERT_TRUE(SetCommMask(host, EV_BREAK | EV_ERR));
    ASSERT_EQ(door.serial.Adopt(kPort, platform::NumberOfHandle(host), 1024, 1024),
              platform::kSerialOk)
        << overlapped;

    if (overlapped) {
      ULONGLONG tookMs = 0;
      EXPECT_EQ(door.SleepWhileTyped('h', tookMs), platform::Wake::kLine);
      EXPECT_LT(tookMs, kAtOnceMs);
    } else {
      door.farEnd.Type('h');
      Sleep(kByteTravelMs);
    }
    EXPECT_EQ(door.KeyRead(), 'h') << overlapped;
    int sent = 0;
    EXPECT_EQ(door.serial.Send(kPort, 2, "ok", sent), platform::kSerialOk);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(door.serial.Close(kPort), platform::kSerialOk);

    COMMTIMEOUTS found{};
    DWORD mask = 0;
    EXPECT_TRUE(GetCommTimeouts(host, &found));
    EXPECT_EQ(found.ReadIntervalTimeout, 50u);
    EXPECT_EQ(found.WriteTotalTimeoutConstant, 200u);
    EXPECT_TRUE(GetCommMask(host, &mask));
    EXPECT_EQ(mask, static_cast<DWORD>(EV_BREAK | EV_ERR)) << overlapped;
    EXPECT_TRUE(CloseHandle(host));  // still the host's, never closed by the door
  }
}

// A driver that cannot wait for a port's events (wine's on a pseudo-terminal whose modem lines
// it cannot read) ends each wait at once: a sleep then ends at its ticks, never again and again.
TEST(DISABLED_WindowsComPortWithoutModemLines, ASleepEndsAtItsTicks) {
  ComPortDoor door;
  ASSERT_EQ(door.serial.Open(kPort, 1024, 1024), platform::kSerialOk) << door.serial.LastFailure();
  ASSERT_TRUE(door.SetLine());
  door.clock.SleepOneTick();
  const std::uint32_t start = door.clock.BiosTicks();
  int early = 0;
  for (int i = 0; i < 5; ++i)
    if (door.clock.SleepUntilTickOr(platform::SleepWatch{.port = kPort, .ticks = 2}) !=
        platform::Wake::kTick)
      ++early;
  EXPECT_LE(early, 1);
  EXPECT_GE(door.clock.BiosTicks() - start, 8u);
  EXPECT_EQ(door.serial.Close(kPort), platform::kSerialOk);
}

}  // namespace
}  // namespace kx::testing
