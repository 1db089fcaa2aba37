// The serial library over a real pseudo-terminal linked as COM1 in the game directory: output
// reaches the caller, the caller's keys arrive, a line that stops taking output fills the queue
// and times out, a hang-up drops carrier at once, and the lines are left up at close only when
// asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/linux/services.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/pty_session.h"
#include "terminal/output.h"

namespace kx::testing {
namespace {

using platform::SerialLineParams;

constexpr int kWaitMs = 5000;  // reached only when something is broken

SerialLineParams DoorLine() {
  SerialLineParams p{};
  p.baud = 2400;
  p.parity = 0;
  p.dataBits = 8;
  p.stopBits = 1;
  p.ctsFlow = 1;
  p.breakMs = 250;
  return p;
}

class LinuxSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.Open(fake.directory, 1));
    ASSERT_EQ(serial.Open(1, 128, 256), platform::kSerialOk);
  }

  // Reads what the receive queue holds, waiting on the line until at least n bytes came.
  std::string Receive(std::size_t n, std::uint16_t* errorsSeen = nullptr) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      unsigned char ch;
      int waiting;
      std::uint16_t errors;
      int status;
      while ((status = serial.ReadChar(1, ch, waiting, errors)) == platform::kSerialOk) {
        got.push_back(static_cast<char>(ch));
        if (errorsSeen) *errorsSeen |= errors;
      }
      if (errorsSeen) *errorsSeen |= errors;
      if (got.size() >= n || std::chrono::steady_clock::now() > deadline) return got;
      pollfd in{line.Slave(), POLLIN, 0};
      ::poll(&in, 1, 50);
    }
  }

  // Waits until the receive queue holds n bytes.
  int WaitQueued(int n) {
    int count = 0;
    std::uint16_t errors;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (serial.InQueued(1, count, errors) == platform::kSerialOk && count < n &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd in{line.Slave(), POLLIN, 0};
      ::poll(&in, 1, 50);
    }
    return count;
  }

  FakePlatform fake;  // the game directory, and the current directory
  PtyLine line;
  platform::LinuxSerialLibrary serial;
};

TEST(LinuxSerialPorts, PortsThatCannotBeOpenedGiveStatus2) {
  FakePlatform fake;
  platform::LinuxSerialLibrary serial;
  ASSERT_EQ(::symlink("/nonexistent/ttyUSB7", "COM5"), 0);  // the sysop's link wins, even dangling
  std::ofstream("COM6") << "not a device";
  EXPECT_EQ(serial.Open(5, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(serial.Open(6, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(serial.Open(0, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(serial.Open(platform::LinuxSerialLibrary::kMaxPorts + 1, 128, 256),
            platform::kSerialNoSuchPort);
  int count;
  EXPECT_EQ(serial.OutQueued(5, count), platform::kSerialNotOpen);
}

// Port n is the game directory's COMn and nothing else: without that entry the port is not the
// machine's n-th UART (here /dev/ttyS0 exists and root may open it), it is no port at all. An
// entry, even a link that leads nowhere or a plain file, is the sysop's word for the port.
TEST(LinuxSerialPorts, APortIsOnlyWhatTheGameDirectoryLinks) {
  FakePlatform fake;
  platform::LinuxSerialLibrary serial;
  ASSERT_EQ(::symlink("/nonexistent/ttyUSB7", "COM2"), 0);
  std::ofstream("COM3") << "not a device";
  EXPECT_FALSE(serial.HasPort(1));
  EXPECT_TRUE(serial.HasPort(2));
  EXPECT_TRUE(serial.HasPort(3));
  EXPECT_EQ(serial.Open(1, 128, 256), platform::kSerialNoSuchPort);
  ASSERT_NE(serial.LastFailure(), nullptr);
  EXPECT_EQ(std::string(serial.LastFailure()), "COM1: No such file or directory");
  EXPECT_EQ(serial.Open(40, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(serial.LastFailure()), "COM40: No such file or directory");
}

TEST_F(LinuxSerial, OpenTwiceGives9AndAClosedPortGives3Everywhere) {
  EXPECT_EQ(serial.Open(1, 128, 256), platform::kSerialAlreadyOpen);
  EXPECT_EQ(serial.Close(1), platform::kSerialOk);

  int count;
  int sent;
  int waiting;
  unsigned char ch;
  std::uint16_t errors;
  EXPECT_EQ(serial.SetLine(1, DoorLine()), platform::kSerialNotOpen);
  EXPECT_EQ(serial.PurgeIn(1), platform::kSerialNotOpen);
  EXPECT_EQ(serial.PurgeOut(1), platform::kSerialNotOpen);
  EXPECT_EQ(serial.OutQueued(1, count), platform::kSerialNotOpen);
  EXPECT_EQ(serial.Send(1, 2, "hi", sent), platform::kSerialNotOpen);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(serial.ReadChar(1, ch, waiting, errors), platform::kSerialNotOpen);
  EXPECT_EQ(serial.InQueued(1, count, errors), platform::kSerialNotOpen);
  EXPECT_EQ(serial.SetOption(1, 15, 3), platform::kSerialNotOpen);
  EXPECT_EQ(serial.Close(1), platform::kSerialNotOpen);
  EXPECT_EQ(serial.UartStatus(1) & platform::kModemCarrierDetect, 0);

  EXPECT_EQ(serial.Open(1, 128, 256), platform::kSerialOk);  // and it opens again
}

TEST_F(LinuxSerial, QueuedOutputReachesTheCallerUnchanged) {
  ASSERT_EQ(serial.SetLine(1, DoorLine()), platform::kSerialOk);
  int sent = 0;
  EXPECT_EQ(serial.Send(1, 10, "\x1B[0;1mA\n\r\xDB", sent), platform::kSerialOk);
  EXPECT_EQ(sent, 10);
  ASSERT_TRUE(line.ReadUntil("\x1B[0;1mA\n\r\xDB", kWaitMs));

  // The queue holds 255 of its 256 bytes: the rest of a longer text is refused.
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(serial.Send(1, 300, text.data(), sent), platform::kSerialQueueFull);
  EXPECT_EQ(sent, 255);
  ASSERT_TRUE(line.ReadUntil(text.substr(0, 255), kWaitMs));
  EXPECT_EQ(line.Output(), "\x1B[0;1mA\n\r\xDB" + text.substr(0, 255));
  int count = -1;
  EXPECT_EQ(serial.OutQueued(1, count), platform::kSerialOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(serial.UartStatus(1), 0x60B0);  // transmitter empty; carrier, DSR, CTS
}

TEST_F(LinuxSerial, ALineThatStopsTakingOutputTimesOutWithTheQueueFull) {
  // The caller's side reads nothing: the kernel holds what it can, then the queue fills. The
  // door's waits run on the fake clock, so the two minutes pass at once.
  ASSERT_EQ(serial.SetLine(1, DoorLine()), platform::kSerialOk);
  platform::Sys().serial = &serial;
  callerInfo.remote = true;
  callerInfo.portNumber = 1;
  runState.secondsAllowed = 900;
  runState.runStart = fake.clock.CalendarSeconds();
  runState.gameLoaded = true;
  int mostWaiting = 0;
  std::int64_t fullSince = -1;
  std::int64_t failedAt = -1;
  fake.clock.onTick.push_back([&](std::int64_t tick) {
    int waiting = 0;
    if (failedAt >= 0 || serial.OutQueued(1, waiting) != platform::kSerialOk) return;
    mostWaiting = std::max(mostWaiting, waiting);
    if (waiting < 255) fullSince = -1;
    // Both are seen at the first tick after they happened.
    if (waiting == 255 && fullSince < 0) fullSince = tick - 1;
    if (fake.FileExists("KULVA.ERR")) failedAt = tick - 1;
  });
  std::string text(200, 'x');
  int status = -1;
  for (int i = 0; i < 2000 && status < 0; ++i) status = ExitStatusOf([&] { OUTPT(text.c_str()); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(mostWaiting, 255);
  EXPECT_GE(fullSince, 0);
  EXPECT_EQ(failedAt - fullSince, 2184);
  std::string log = fake.ReadFile("KULVA.ERR");
  EXPECT_NE(log.find("\r\n[OUTPT] I/O Timeout! [7:0/0]\r\n"), std::string::npos) << log;
}

TEST_F(LinuxSerial, TheCallersKeysArriveInOrder) {
  ASSERT_TRUE(line.Send("hello"));
  std::uint16_t errors = 0;
  EXPECT_EQ(Receive(5, &errors), "hello");
  EXPECT_EQ(errors, 0);
  unsigned char ch = 'z';
  int waiting = -1;
  EXPECT_EQ(serial.ReadChar(1, ch, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(waiting, 0);
}

TEST_F(LinuxSerial, TypeAheadBeyondTheReceiveQueueWaitsInsteadOfBeingLost) {
  std::string typed;
  for (int i = 0; i < 300; ++i) typed.push_back(static_cast<char>('0' + i % 10));
  ASSERT_TRUE(line.Send(typed));
  EXPECT_EQ(WaitQueued(128), 128);
  int count = 0;
  std::uint16_t errors = 0;
  serial.InQueued(1, count, errors);
  EXPECT_EQ(count, 128);  // never more than the queue's size
  EXPECT_EQ(Receive(300, &errors), typed);
  EXPECT_EQ(errors, 0);
}

TEST_F(LinuxSerial, AHangUpDropsCarrierAndReadsAsABreakAtOnce) {
  EXPECT_NE(serial.UartStatus(1) & platform::kModemCarrierDetect, 0);
  line.Close();

  EXPECT_EQ(serial.UartStatus(1) & platform::kModemCarrierDetect, 0);
  unsigned char ch;
  int waiting;
  std::uint16_t errors = 0;
  EXPECT_EQ(serial.ReadChar(1, ch, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(errors & 0xF3, platform::kErrBreak);
  // The line stays down: the next read still reports it.
  EXPECT_EQ(serial.ReadChar(1, ch, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(errors, platform::kErrBreak);

  // Output to a dropped line goes nowhere, so a wait for the queue to drain ends at once.
  int sent = 0;
  EXPECT_EQ(serial.Send(1, 5, "hello", sent), platform::kSerialOk);
  int count = -1;
  EXPECT_EQ(serial.OutQueued(1, count), platform::kSerialOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(serial.Close(1), platform::kSerialOk);
}

TEST_F(LinuxSerial, PurgedOutputIsNeverSent) {
  // Fill the kernel until it takes no more, so the layer's queue holds what follows.
  std::string block(255, 'x');
  int count = 0;
  int sent = 0;
  for (int i = 0; i < 10000 && count == 0; ++i) {
    serial.Send(1, 255, block.data(), sent);
    serial.OutQueued(1, count);
  }
  ASSERT_GT(count, 0);
  serial.Send(1, 6, "PURGED", sent);
  EXPECT_EQ(serial.PurgeOut(1), platform::kSerialOk);
  EXPECT_EQ(serial.OutQueued(1, count), platform::kSerialOk);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(serial.Send(1, 6, "after!", sent), platform::kSerialOk);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!line.ReadUntil("after!", 20) && std::chrono::steady_clock::now() < deadline)
    serial.Pump();  // the caller reads, the kernel takes the layer's bytes
  EXPECT_NE(line.Output().find("after!"), std::string::npos);
  EXPECT_EQ(line.Output().find("PURGED"), std::string::npos);
}

TEST_F(LinuxSerial, ASleepEndsAtOnceForWhatTheLineBrings) {
  // The line is watched for the caller's keys while the receive queue has room, and for room
  // in the kernel once the kernel has refused output; a full queue or a dropped line is not
  // watched at all, so neither can wake a sleep again and again.
  platform::Sys().serial = &serial;
  platform::LinuxClock clock;
  platform::SleepWatch onTheLine{.port = 1, .mostWaiting = 0};

  const std::uint32_t start = clock.BiosTicks();
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kTick);
  EXPECT_NE(clock.BiosTicks(), start);
  EXPECT_EQ(serial.LineWatch(1, 0).dueNanoseconds, -1);  // a pseudo-terminal has no speed

  ASSERT_TRUE(line.Send("k"));
  pollfd in{line.Slave(), POLLIN, 0};
  ASSERT_EQ(::poll(&in, 1, kWaitMs), 1);
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kLine);
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{}), platform::Wake::kTick);
  EXPECT_EQ(Receive(1), "k");

  std::string block(255, 'x');
  int count = 0;
  int sent = 0;
  for (int i = 0; i < 10000 && count == 0; ++i) {
    serial.Send(1, 255, block.data(), sent);
    serial.OutQueued(1, count);
  }
  ASSERT_GT(count, 0);
  EXPECT_TRUE(serial.LineWatch(1, -1).output);
  for (int i = 0; i < 100; ++i) line.Drain();  // the caller reads all the kernel held
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kLine);

  ASSERT_TRUE(line.Send(std::string(200, 'q')));
  EXPECT_EQ(WaitQueued(128), 128);
  EXPECT_EQ(serial.LineWatch(1, -1).descriptor, -1);
  Receive(200);

  line.Close();
  serial.UartStatus(1);
  EXPECT_EQ(serial.LineWatch(1, -1).descriptor, -1);
  EXPECT_EQ(serial.LineWatch(2, -1).descriptor, -1);  // a port not open
}

// A real serial line says when its queued output will have left at its speed; a sleep that
// waits for that ends then, and says the line is what woke it, well before its tick.
TEST(LinuxSleep, EndsWhenTheLineSaysItsOutputWillHaveLeft) {
  struct LineDueIn5ms : FakeSerial {
    platform::WaitWatch LineWatch(int, int) override {
      platform::WaitWatch watch;
      watch.dueNanoseconds = 5000000;
      return watch;
    }
  };
  FakePlatform fake;
  LineDueIn5ms line;
  platform::Sys().serial = &line;
  platform::LinuxClock clock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(clock.SleepUntilTickOr(platform::SleepWatch{.port = 1, .mostWaiting = 0, .ticks = 18}),
            platform::Wake::kLine);
  const auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(slept, std::chrono::milliseconds(5));
  EXPECT_LT(slept, std::chrono::milliseconds(500));  // its tick was about a second away
}

TEST_F(LinuxSerial, PurgedInputIsNeverRead) {
  ASSERT_TRUE(line.Send("junk"));
  ASSERT_EQ(WaitQueued(4), 4);
  EXPECT_EQ(serial.PurgeIn(1), platform::kSerialOk);
  int count = -1;
  std::uint16_t errors;
  EXPECT_EQ(serial.InQueued(1, count, errors), platform::kSerialOk);
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(line.Send("k"));
  EXPECT_EQ(Receive(1), "k");
}

TEST_F(LinuxSerial, SetLineChecksEachFieldInTurn) {
  struct Case {
    void (*spoil)(SerialLineParams&);
    int status;
  };
  const Case cases[] = {
      {[](SerialLineParams& p) { p.baud = 14400; }, 14},
      {[](SerialLineParams& p) { p.parity = 3; }, 24},
      {[](SerialLineParams& p) { p.dataBits = 9; }, 34},
      {[](SerialLineParams& p) { p.stopBits = 0; }, 44},
      {[](SerialLineParams& p) { p.obeyXonXoff = 2; }, 54},
      {[](SerialLineParams& p) { p.sendXonXoff = -1; }, 64},
      {[](SerialLineParams& p) { p.stripBit7 = 2; }, 74},
      {[](SerialLineParams& p) { p.setBit7 = 2; }, 84},
      {[](SerialLineParams& p) { p.ctsFlow = 2; }, 94},
      {[](SerialLineParams& p) { p.breakMs = 0; }, 104},
      {[](SerialLineParams& p) { p.breakMs = 256; }, 104},
  };
  for (const Case& c : cases) {
    SerialLineParams p = DoorLine();
    c.spoil(p);
    EXPECT_EQ(serial.SetLine(1, p), c.status);
  }
}

TEST_F(LinuxSerial, SetLineMakesTheLineRawAtItsSpeed) {
  // A speed past the library's table is set too when the system has it.
  SerialLineParams fast = DoorLine();
  fast.baud = 115200;
  ASSERT_EQ(serial.SetLine(1, fast), platform::kSerialOk);
  termios t;
  ASSERT_EQ(::tcgetattr(line.Slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  ASSERT_EQ(serial.SetLine(1, DoorLine()), platform::kSerialOk);
  ASSERT_EQ(::tcgetattr(line.Slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(LinuxSerialPorts, LinesStayUpAtCloseOnlyWithOption15Value3) {
  FakePlatform fake;
  struct Case {
    int option;  // -1: not set
    bool linesUp;
  };
  const Case cases[] = {{-1, false}, {0, false}, {3, true}};
  int port = 1;
  for (const Case& c : cases) {
    PtyLine line;
    ASSERT_TRUE(line.Open(fake.directory, port));
    platform::LinuxSerialLibrary serial;
    ASSERT_EQ(serial.Open(port, 128, 256), platform::kSerialOk);
    if (c.option >= 0) {
      EXPECT_EQ(serial.SetOption(port, 15, c.option), platform::kSerialOk);
    }
    EXPECT_EQ(serial.Close(port), platform::kSerialOk);
    EXPECT_EQ(line.LinesLeftUp(), c.linesUp) << "option " << c.option;
    port++;
  }
}

// A serial line the BBS host opened and handed over by its descriptor is served as COMn is, and
// given back open, with its flags and settings as the host left them; a hang-up on it drops
// carrier.
TEST(LinuxSerialPorts, AHandedLineIsServedAndGivenBackAsFound) {
  FakePlatform fake;
  PtyLine line;
  ASSERT_TRUE(line.Open(fake.directory, 9));  // its COM9 link is never used
  int handed = ::dup(line.Slave());           // the host's descriptor
  ASSERT_GE(handed, 0);
  int flags = ::fcntl(handed, F_GETFL);
  termios found{};
  ASSERT_EQ(::tcgetattr(handed, &found), 0);

  platform::LinuxSerialLibrary serial;
  ASSERT_EQ(serial.Adopt(1, handed, 128, 256), platform::kSerialOk);
  EXPECT_EQ(serial.Adopt(1, handed, 128, 256), platform::kSerialAlreadyOpen);
  ASSERT_EQ(serial.SetLine(1, DoorLine()), platform::kSerialOk);
  int sent = 0;
  EXPECT_EQ(serial.Send(1, 6,
                        "\xDB\xFF"
                        "door",
                        sent),
            platform::kSerialOk);
  EXPECT_TRUE(
      line.ReadUntil("\xDB\xFF"
                     "door",
                     kWaitMs))
      << line.Output();
  ASSERT_TRUE(line.Send("k"));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  unsigned char ch = 0;
  int waiting;
  std::uint16_t errors;
  while (serial.ReadChar(1, ch, waiting, errors) != platform::kSerialOk &&
         std::chrono::steady_clock::now() < deadline)
    ::usleep(1000);
  EXPECT_EQ(ch, 'k');
  EXPECT_EQ(serial.SetOption(1, 15, 3), platform::kSerialOk);
  EXPECT_EQ(serial.Close(1), platform::kSerialOk);

  EXPECT_EQ(::fcntl(handed, F_GETFL), flags);  // open, and blocking again as it was
  termios after{};
  ASSERT_EQ(::tcgetattr(handed, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found));
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag);

  ASSERT_EQ(serial.Adopt(1, handed, 128, 256), platform::kSerialOk);
  line.Close();
  EXPECT_EQ(serial.UartStatus(1) & platform::kModemCarrierDetect, 0);
  EXPECT_EQ(serial.ReadChar(1, ch, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(errors & 0xF3, platform::kErrBreak);
  EXPECT_EQ(serial.Close(1), platform::kSerialOk);
  EXPECT_EQ(::fcntl(handed, F_GETFL), flags);
  ::close(handed);
}

// The host set its line up: 115200, no hardware flow control, no HUPCL, blocking. Served, it
// keeps its speed and flow control and is only made raw and non-blocking; given back, by a close
// or by the give-back of an end that closes nothing (the sysop's break), it is exactly as found.
TEST(LinuxSerialPorts, AHandedLineKeepsTheHostsSettingsAndIsGivenBackOnEveryEnd) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "given back at a break");
    FakePlatform fake;
    PtyLine line;
    ASSERT_TRUE(line.Open(fake.directory, 9));
    int handed = ::dup(line.Slave());
    ASSERT_GE(handed, 0);
    termios host{};
    ASSERT_EQ(::tcgetattr(handed, &host), 0);
    host.c_lflag |= ICANON | ECHO;  // left cooked, as a host may leave it
    host.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    cfsetispeed(&host, B115200);
    cfsetospeed(&host, B115200);
    ASSERT_EQ(::tcsetattr(handed, TCSANOW, &host), 0);
    ASSERT_EQ(::tcgetattr(handed, &host), 0);
    int flags = ::fcntl(handed, F_GETFL);
    ASSERT_EQ(flags & O_NONBLOCK, 0);

    platform::LinuxSerialLibrary serial;
    ASSERT_EQ(serial.Adopt(1, handed, 128, 256), platform::kSerialOk);
    EXPECT_EQ(serial.SetOption(1, 15, 3), platform::kSerialOk);
    termios during{};
    ASSERT_EQ(::tcgetattr(handed, &during), 0);
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
    EXPECT_EQ(during.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(::fcntl(handed, F_GETFL) & O_NONBLOCK, 0);

    if (closed) {
      EXPECT_EQ(serial.Close(1), platform::kSerialOk);
    } else {
      platform::GiveBackSerialLines();
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(handed, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(after.c_cflag, host.c_cflag);
    EXPECT_EQ(after.c_lflag, host.c_lflag);
    EXPECT_EQ(after.c_iflag, host.c_iflag);
    EXPECT_EQ(after.c_oflag, host.c_oflag);
    EXPECT_EQ(::fcntl(handed, F_GETFL), flags);
    if (!closed) {
      EXPECT_EQ(serial.Close(1), platform::kSerialOk);
    }
    ::close(handed);
  }
}

// The modem lines of a real UART, as TIOCMGET gives them, in the bits of the status word: DCD is
// carrier detect (0x80), RI 0x40, DSR 0x20, CTS 0x10; DTR and RTS are the door's own outputs.
TEST(LinuxSerialPorts, ModemLinesMapToTheStatusWord) {
  struct Row {
    int lines;
    int status;
  };
  const Row rows[] = {
      {0, 0},
      {TIOCM_CAR, 0x80},
      {TIOCM_RNG, 0x40},
      {TIOCM_DSR, 0x20},
      {TIOCM_CTS, 0x10},
      {TIOCM_DTR | TIOCM_RTS | TIOCM_LE | TIOCM_ST | TIOCM_SR, 0},
      {TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_DTR | TIOCM_RTS, 0xB0},
      {TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS, 0xF0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    EXPECT_EQ(platform::ModemStatusOf(row.lines), row.status);
  }
}

TEST(LinuxSerialPorts, OnlyATerminalIsTakenAsAHandedLine) {
  FakePlatform fake;
  platform::LinuxSerialLibrary serial;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int flags = ::fcntl(ends[0], F_GETFL);
  EXPECT_EQ(serial.Adopt(1, ends[0], 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(serial.LastFailure()),
            "descriptor " + std::to_string(ends[0]) + ": Inappropriate ioctl for device");
  EXPECT_EQ(::fcntl(ends[0], F_GETFL), flags);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(serial.Adopt(1, ends[0], 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(serial.LastFailure()),
            "descriptor " + std::to_string(ends[0]) + ": Bad file descriptor");
  EXPECT_EQ(serial.Adopt(0, 0, 128, 256), platform::kSerialNoSuchPort);
}

}  // namespace
}  // namespace kx::testing
