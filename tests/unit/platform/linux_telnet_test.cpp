// The telnet line over a real TCP connection on the loopback: the caller's keys arrive without
// his client's commands, the game's bytes leave with 0xFF doubled however little the socket
// takes at a time, the queue keeps the serial line's room rule, a lost connection is a dropped
// carrier, and the host's socket is given back open and as it was.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/linux/services.h"
#include "platform/linux/telnet.h"
#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "support/fake_platform.h"
#include "terminal/output.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

using namespace std::string_literals;

constexpr int kWaitMs = 5000;  // reached only when something is broken
constexpr int kPort = 1;

// A connected pair on 127.0.0.1: the host's end, handed to the door, and the caller's.
struct Connection {
  Connection() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    caller = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0)
      host = ::accept(listener, nullptr, nullptr);
    ::close(listener);
  }
  ~Connection() {
    if (host >= 0) ::close(host);
    if (caller >= 0) ::close(caller);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool CallerSends(const std::string& bytes) const {
    return ::send(caller, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  }
  // What the caller receives within `timeoutMs`, up to `most` bytes.
  std::string CallerReads(std::size_t most, int timeoutMs = 50) const {
    std::string got;
    char buffer[4096];
    while (got.size() < most) {
      pollfd in{caller, POLLIN, 0};
      if (::poll(&in, 1, timeoutMs) <= 0) break;
      ssize_t n = ::recv(caller, buffer, std::min(sizeof buffer, most - got.size()), 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int host = -1;
  int caller = -1;
};

class LinuxTelnet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(connection.host, 0);
    ASSERT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialOk);
  }

  // The keys the game reads until `count` have come or the wait runs out.
  std::string Keys(std::size_t count) {
    std::string keys;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
      unsigned char ch;
      int waiting;
      std::uint16_t errors;
      if (line.ReadChar(kPort, ch, waiting, errors) == platform::kSerialOk) {
        keys.push_back(static_cast<char>(ch));
        continue;
      }
      pollfd in{connection.host, POLLIN, 0};
      ::poll(&in, 1, 20);
    }
    return keys;
  }

  int Waiting() {
    int count = -1;
    EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialOk);
    return count;
  }

  Connection connection;
  platform::LinuxTelnetLine line;
};

TEST_F(LinuxTelnet, KeysArriveWithoutTheClientsCommands) {
  ASSERT_TRUE(
      connection.CallerSends("d\xFF\xFD\x01\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
                             "5\xFF\xFF\r\0x\r\n!"s));
  EXPECT_EQ(Keys(6), "d5\xFF\rx\r");
  EXPECT_EQ(Keys(1), "!");
}

// A sleeping door wakes for the caller's key at once, not at the next tick; with nothing on the
// connection it sleeps its tick.
TEST_F(LinuxTelnet, ASleepEndsAtOnceForTheCallersKey) {
  platform::SerialLibrary* saved = platform::Sys().serial;
  platform::Sys().serial = &line;
  platform::LinuxClock clock;
  platform::SleepWatch onTheLine{.port = kPort, .mostWaiting = 0};
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kTick);
  EXPECT_EQ(line.LineWatch(kPort, 0).descriptor, connection.host);
  ASSERT_TRUE(connection.CallerSends("k"));
  pollfd in{connection.host, POLLIN, 0};
  ASSERT_EQ(::poll(&in, 1, kWaitMs), 1);
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kLine);
  EXPECT_EQ(Keys(1), "k");
  platform::Sys().serial = saved;
}

TEST_F(LinuxTelnet, PurgedInputKeepsANegotiationItCutInTwo) {
  ASSERT_TRUE(connection.CallerSends("junk\xFF"));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  int count = 0;
  std::uint16_t errors = 0;
  while (count < 4 && std::chrono::steady_clock::now() < deadline) {
    line.InQueued(kPort, count, errors);
    ::usleep(1000);
  }
  ASSERT_EQ(count, 4);
  EXPECT_EQ(line.PurgeIn(kPort), platform::kSerialOk);
  ASSERT_TRUE(connection.CallerSends("\xFB\x01k"));
  EXPECT_EQ(Keys(1), "k");
}

// A screen is gathered, however many texts it is sent in, and leaves in one piece when the door
// waits; each 0xFF doubled. What is gathered has left the transmit queue.
TEST_F(LinuxTelnet, AScreenLeavesWholeWhenTheDoorWaitsWithEach0xFFDoubled) {
  std::string screen;
  for (int row = 0; row < 200; ++row) {
    int sent = 0;
    EXPECT_EQ(line.Send(kPort, 7, "\xDB\xFF\xFFok\n\r", sent), platform::kSerialOk);
    EXPECT_EQ(sent, 7);
    EXPECT_EQ(Waiting(), 0);
    screen += "\xDB\xFF\xFF\xFF\xFFok\n\r";
  }
  EXPECT_EQ(line.UartStatus(kPort), 0x60B0);  // all gone from the queue; carrier, DSR, CTS
  EXPECT_EQ(connection.CallerReads(1, 20), "");
  line.Pump();
  pollfd in{connection.caller, POLLIN, 0};
  ASSERT_EQ(::poll(&in, 1, kWaitMs), 1);
  char got[4096];
  EXPECT_EQ(::recv(connection.caller, got, sizeof got, MSG_DONTWAIT),
            static_cast<ssize_t>(screen.size()));  // one piece
  EXPECT_EQ(std::string(got, screen.size()), screen);
}

// A pause of the game (or any wait) pushes out what the screen gathered before it sleeps.
TEST(LinuxTelnetLines, AWaitOfTheDoorPushesTheScreenOut) {
  FakePlatform fake;
  Connection connection;
  platform::LinuxTelnetLine line;
  ASSERT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialOk);
  platform::Sys().serial = &line;
  callerInfo.remote = true;
  callerInfo.portNumber = kPort;
  OUTPT("Press any key to continue...");
  EXPECT_EQ(connection.CallerReads(1, 20), "");
  WaitTicks(1);
  EXPECT_EQ(connection.CallerReads(28), "Press any key to continue...");
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
}

// The host's Nagle setting is turned off for the run, so a pushed screen does not wait for the
// caller's acknowledgement, and given back as it was at close.
TEST(LinuxTelnetLines, NagleIsOffForTheRunAndGivenBackAsFound) {
  for (int found : {0, 1}) {
    Connection connection;
    ASSERT_EQ(::setsockopt(connection.host, IPPROTO_TCP, TCP_NODELAY, &found, sizeof found), 0);
    platform::LinuxTelnetLine line;
    ASSERT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialOk);
    int during = -1;
    socklen_t size = sizeof during;
    ::getsockopt(connection.host, IPPROTO_TCP, TCP_NODELAY, &during, &size);
    EXPECT_EQ(during, 1) << found;
    EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
    int after = -1;
    ::getsockopt(connection.host, IPPROTO_TCP, TCP_NODELAY, &after, &size);
    EXPECT_EQ(after, found);
  }
}

// A flood of bytes that make no key (IAC NOP without end) is read a bounded chunk per pass, so
// a pass returns however fast the bytes come, with the receive queue one short of full or empty;
// the chunk grows while the passes find no key, so a key behind 256 KB of flood is read after a
// score of passes, not after 65 of 4 KB.
TEST_F(LinuxTelnet, APassReadsABoundedChunkOfAFloodGrowingUntilAKey) {
  int roomy = 1 << 20;
  ::setsockopt(connection.host, SOL_SOCKET, SO_RCVBUF, &roomy, sizeof roomy);
  std::string flood;
  for (int i = 0; i < 131072; ++i) flood += "\xFF\xF1";
  flood += 'z';
  for (int keysFirst : {127, 0}) {
    SCOPED_TRACE(keysFirst);
    ASSERT_TRUE(connection.CallerSends(std::string(static_cast<std::size_t>(keysFirst), 'k')));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    int count = 0;
    std::uint16_t errors = 0;
    while (count < keysFirst && std::chrono::steady_clock::now() < deadline)
      line.InQueued(kPort, count, errors);  // the keys are in the queue
    ASSERT_EQ(count, keysFirst);
    ASSERT_TRUE(connection.CallerSends(flood));
    int before = 0;
    while (before < static_cast<int>(flood.size()) && std::chrono::steady_clock::now() < deadline)
      ::ioctl(connection.host, FIONREAD, &before);
    ASSERT_EQ(before, static_cast<int>(flood.size()));
    int passes = 0;
    for (int bound = platform::LinuxTelnetLine::kReceiveChunk; before > 0 && passes < 100;
         bound = platform::LinuxTelnetLine::kMostReceiveChunk) {
      line.Pump();
      ++passes;
      int after = 0;
      ::ioctl(connection.host, FIONREAD, &after);
      ASSERT_GE(after, before - bound) << "pass " << passes;
      before = after;
    }
    EXPECT_LE(passes, 20);
    EXPECT_EQ(Keys(static_cast<std::size_t>(keysFirst) + 1),
              std::string(static_cast<std::size_t>(keysFirst), 'k') + 'z');
  }
}

// A caller who reads slowly through small socket buffers: the socket takes a little at a time,
// often one IAC of a pair, and the caller still gets every byte framed once, in order.
TEST_F(LinuxTelnet, ASlowCallerGetsEveryByteFramedOnce) {
  int small = 2048;
  ::setsockopt(connection.host, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(connection.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string text;
  for (int i = 0; i < 60000; ++i)
    text.push_back(i % 3 == 0 ? '\xFF' : static_cast<char>('a' + i % 26));
  std::string wire;
  for (char byte : text) wire += byte == '\xFF' ? std::string("\xFF\xFF") : std::string(1, byte);

  std::string received;
  std::size_t offered = 0;
  bool queueFilled = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * kWaitMs);
  while (received.size() < wire.size() && std::chrono::steady_clock::now() < deadline) {
    if (offered < text.size()) {
      int sent = 0;
      int length = static_cast<int>(std::min<std::size_t>(200, text.size() - offered));
      int status = line.Send(kPort, length, text.data() + offered, sent);
      offered += static_cast<std::size_t>(sent);
      queueFilled = queueFilled || status == platform::kSerialQueueFull;
      ASSERT_LE(Waiting(), 255);
      if (status == platform::kSerialQueueFull) line.Pump();  // the door waits for room
    } else {
      line.Pump();  // the door waits for the caller's next key
    }
    received += connection.CallerReads(97, 1);
  }
  EXPECT_TRUE(queueFilled);
  EXPECT_EQ(received.size(), wire.size());
  EXPECT_TRUE(received == wire);
}

TEST_F(LinuxTelnet, ACallerWhoReadsNothingFillsTheQueueTo255) {
  int small = 2048;
  ::setsockopt(connection.host, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(connection.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // The door fills the queue and waits for room, again and again, until a wait makes none: the
  // socket is full.
  std::string block(200, 'x');
  int sent = 0;
  int taken = -1;
  for (int wait = 0; wait < 1000 && taken != 0; ++wait) {
    taken = 0;
    while (line.Send(kPort, 200, block.data(), sent) == platform::kSerialOk) taken += sent;
    taken += sent;
    line.Pump();
  }
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(Waiting(), 255);
  EXPECT_EQ(line.UartStatus(kPort) >> 8, 0);  // the transmitter is busy
  EXPECT_EQ(line.Send(kPort, 1, "y", sent), platform::kSerialQueueFull);
  EXPECT_EQ(sent, 0);
  // The queue purged, the gathered output the socket refused still waits, up to 16 KB of it.
  EXPECT_EQ(line.PurgeOut(kPort), platform::kSerialOk);
  EXPECT_EQ(Waiting(), 255);
  EXPECT_EQ(line.UartStatus(kPort) >> 8, 0);

  // The queue drains once the caller reads again.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (Waiting() > 0 && std::chrono::steady_clock::now() < deadline) {
    connection.CallerReads(1 << 20, 1);
    line.Pump();
  }
  EXPECT_EQ(Waiting(), 0);
}

// A closing door waits a while for a slow caller to take the last screen: here the socket is
// full of what the host sent before the door and the caller reads only 100 ms after the close.
TEST_F(LinuxTelnet, ACallerWhoReadsOnlyAfterTheCloseGetsTheLastScreen) {
  int small = 2048;
  ::setsockopt(connection.host, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(connection.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string banner(1024, 'h');
  std::size_t hosts = 0;
  for (ssize_t put = 0; put >= 0; hosts += static_cast<std::size_t>(std::max<ssize_t>(put, 0)))
    put = ::send(connection.host, banner.data(), banner.size(), MSG_DONTWAIT);
  std::string screen;
  for (int i = 0; i < 16000; ++i) screen.push_back(static_cast<char>('a' + i % 26));
  for (std::size_t at = 0; at < screen.size(); at += 200) {
    int sent = 0;
    ASSERT_EQ(line.Send(kPort, 200, screen.data() + at, sent), platform::kSerialOk);
  }
  std::string received;
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    received = connection.CallerReads(hosts + screen.size(), kWaitMs);
  });
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  caller.join();
  ASSERT_EQ(received.size(), hosts + screen.size());
  EXPECT_TRUE(received.substr(hosts) == screen);
}

// A door busy between its looks at the line, never waiting, still reads a key a few
// milliseconds after a look found the socket empty. The best of three tries counts, so that a
// busy machine's one late turn does not decide.
TEST_F(LinuxTelnet, AKeySentWhileTheDoorIsBusyIsReadWithin5Ms) {
  using std::chrono::steady_clock;
  auto quickest = std::chrono::milliseconds(kWaitMs);
  for (int trial = 0; trial < 3; ++trial) {
    unsigned char ch = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    ASSERT_EQ(line.ReadChar(kPort, ch, waiting, errors), platform::kSerialNoChar);
    auto foundEmpty = steady_clock::now();
    ASSERT_TRUE(connection.CallerSends("k"));
    pollfd in{connection.host, POLLIN, 0};
    ASSERT_EQ(::poll(&in, 1, kWaitMs), 1);
    while (line.ReadChar(kPort, ch, waiting, errors) != platform::kSerialOk &&
           steady_clock::now() - foundEmpty < std::chrono::milliseconds(kWaitMs)) {
    }
    ASSERT_EQ(ch, 'k');
    quickest = std::min(quickest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      steady_clock::now() - foundEmpty));
  }
  EXPECT_LE(quickest.count(), 5);
}

TEST(LinuxTelnetLines, ALostConnectionIsADroppedCarrier) {
  struct Case {
    const char* what;
    void (*lose)(Connection&);
  };
  const Case cases[] = {
      {"the caller's side closes",
       [](Connection& c) {
         ::close(c.caller);
         c.caller = -1;
       }},
      {"the caller's side resets",
       [](Connection& c) {
         linger reset{1, 0};
         ::setsockopt(c.caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         ::close(c.caller);
         c.caller = -1;
       }},
      {"a write fails with EPIPE", [](Connection& c) { ::shutdown(c.host, SHUT_WR); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection;
    platform::LinuxTelnetLine line;
    ASSERT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialOk);
    EXPECT_NE(line.UartStatus(kPort) & platform::kModemCarrierDetect, 0);
    c.lose(connection);
    ::usleep(20 * 1000);
    int sent = 0;
    line.Send(kPort, 6, "hello?", sent);
    line.Pump();  // the door waits: written into the lost connection, never raising SIGPIPE

    unsigned char ch;
    int waiting;
    std::uint16_t errors = 0;
    EXPECT_EQ(line.ReadChar(kPort, ch, waiting, errors), platform::kSerialNoChar);
    EXPECT_EQ(errors & 0xF3, platform::kErrBreak);
    EXPECT_EQ(line.UartStatus(kPort), 0x6030);  // carrier detect clear
    // It stays lost, and output to it goes nowhere, so a wait for the queue to drain ends.
    EXPECT_EQ(line.ReadChar(kPort, ch, waiting, errors), platform::kSerialNoChar);
    EXPECT_EQ(errors, platform::kErrBreak);
    EXPECT_EQ(line.Send(kPort, 5, "again", sent), platform::kSerialOk);
    int count = -1;
    EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  }
}

TEST(LinuxTelnetLines, TheHostsSocketIsGivenBackOpenAndAsItWas) {
  Connection connection;
  int flags = ::fcntl(connection.host, F_GETFL);
  platform::LinuxTelnetLine line;
  ASSERT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialOk);
  EXPECT_EQ(line.Adopt(kPort, connection.host, 128, 256), platform::kSerialAlreadyOpen);
  int sent = 0;
  line.Send(kPort, 4, "door", sent);
  EXPECT_EQ(::fcntl(connection.host, F_GETFL), flags);  // never made non-blocking
  EXPECT_EQ(line.SetOption(kPort, 15, 3), platform::kSerialOk);
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  EXPECT_EQ(::fcntl(connection.host, F_GETFL), flags);
  // The host goes on with the caller on the same connection.
  ASSERT_EQ(::send(connection.host, "host", 4, 0), 4);
  EXPECT_EQ(connection.CallerReads(8), "doorhost");
  int count;
  EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialNotOpen);
}

TEST(LinuxTelnetLines, OnlyAConnectedStreamSocketIsTaken) {
  platform::LinuxTelnetLine line;
  EXPECT_EQ(line.Open(kPort, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_STREQ(line.LastFailure(),
               "port 1: a telnet line comes only from the BBS, never opened here");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(line.Adopt(kPort, ends[0], 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(line.LastFailure()),
            "descriptor " + std::to_string(ends[0]) + ": Socket operation on non-socket");
  int datagrams = ::socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_EQ(line.Adopt(kPort, datagrams, 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(line.LastFailure()),
            "descriptor " + std::to_string(datagrams) + ": Protocol wrong type for socket");
  ::close(datagrams);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(line.Adopt(kPort, ends[0], 128, 256), platform::kSerialNoSuchPort);
  EXPECT_EQ(std::string(line.LastFailure()),
            "descriptor " + std::to_string(ends[0]) + ": Bad file descriptor");

  int count;
  int sent;
  EXPECT_EQ(line.Send(kPort, 2, "hi", sent), platform::kSerialNotOpen);
  EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialNotOpen);
  EXPECT_EQ(line.UartStatus(kPort) & platform::kModemCarrierDetect, 0);
  EXPECT_EQ(line.Close(kPort), platform::kSerialNotOpen);
}

}  // namespace
}  // namespace kx::testing
