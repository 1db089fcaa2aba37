// The Windows telnet line inside one process: a loopback TCP connection, the accepted socket's
// handle handed to the door's line as a DOOR32 host hands it, and a caller on the other end who
// plays keys in and reads screens out. IAC is taken out of his keys and doubled in the game's
// bytes, a sleeping door wakes for his key, and his hang-up is a dropped carrier.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>
#include <string>

#include "platform/platform.h"
#include "platform/windows/services.h"
#include "platform/windows/telnet.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

using namespace std::string_literals;

constexpr int kWaitMs = 5000;  // reached only when something is broken
constexpr int kPort = 1;

// True when `s` can be read within `timeoutMs`.
bool Readable(SOCKET s, int timeoutMs) {
  fd_set in;
  FD_ZERO(&in);
  FD_SET(s, &in);
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return select(0, &in, nullptr, nullptr, &wait) == 1;
}

// A connected pair on 127.0.0.1: the host's end, handed to the door, and the caller's.
struct Connection {
  Connection() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    caller = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0)
      host = accept(listener, nullptr, nullptr);
    closesocket(listener);
  }
  ~Connection() {
    if (host != INVALID_SOCKET) closesocket(host);
    if (caller != INVALID_SOCKET) closesocket(caller);
    WSACleanup();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The host's socket as a DOOR32.SYS file names it.
  int HostHandle() const { return static_cast<int>(host); }

  // Sends the caller's bytes and waits until they have reached the host's end.
  bool CallerSends(const std::string& bytes) const {
    if (send(caller, bytes.data(), static_cast<int>(bytes.size()), 0) !=
        static_cast<int>(bytes.size()))
      return false;
    return Readable(host, kWaitMs);
  }
  // What the caller receives until `most` bytes have come or none comes for `timeoutMs`.
  std::string CallerReads(std::size_t most, int timeoutMs = 200) const {
    std::string got;
    char buffer[4096];
    while (got.size() < most && Readable(caller, timeoutMs)) {
      int n = recv(caller, buffer, static_cast<int>(std::min(sizeof buffer, most - got.size())), 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  void CallerHangsUp() {
    closesocket(caller);
    caller = INVALID_SOCKET;
  }

  SOCKET host = INVALID_SOCKET;
  SOCKET caller = INVALID_SOCKET;
};

class WindowsTelnet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(connection.host, INVALID_SOCKET);
    ASSERT_EQ(line.Adopt(kPort, connection.HostHandle(), 128, 256), platform::kSerialOk);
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
      Readable(connection.host, 20);
    }
    return keys;
  }

  Connection connection;
  platform::WindowsTelnetLine line;
};

TEST_F(WindowsTelnet, KeysArriveWithoutTheClientsCommands) {
  ASSERT_TRUE(
      connection.CallerSends("d\xFF\xFD\x01\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
                             "5\xFF\xFF\r\0x\r\n!"s));
  EXPECT_EQ(Keys(7), "d5\xFF\rx\r!");
}

// The game's bytes are gathered and leave when the door waits, each 0xFF doubled.
TEST_F(WindowsTelnet, OutputLeavesWhenTheDoorWaitsWithEach0xFFDoubled) {
  int sent = 0;
  EXPECT_EQ(line.Send(kPort, 5,
                      "a\xFF"
                      "b\xFF\xFF",
                      sent),
            platform::kSerialOk);
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(connection.CallerReads(1, 20), "");
  line.Pump();
  EXPECT_EQ(connection.CallerReads(8),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  int count = -1;
  EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialOk);
  EXPECT_EQ(count, 0);
}

// A sleeping door wakes for the caller's key, not at the next tick; with nothing on the
// connection it sleeps its tick.
TEST_F(WindowsTelnet, ASleepEndsForTheCallersKey) {
  platform::SerialLibrary* saved = platform::Sys().serial;
  platform::Sys().serial = &line;
  platform::WindowsClock clock;
  platform::SleepWatch onTheLine{.port = kPort, .mostWaiting = 0};
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kTick);
  ASSERT_TRUE(connection.CallerSends("k"));
  EXPECT_EQ(clock.SleepUntilTickOr(onTheLine), platform::Wake::kLine);
  EXPECT_EQ(Keys(1), "k");
  platform::Sys().serial = saved;
}

TEST_F(WindowsTelnet, ALostConnectionIsADroppedCarrierAndTheSocketIsGivenBackOpen) {
  EXPECT_NE(line.UartStatus(kPort) & platform::kModemCarrierDetect, 0);
  connection.CallerHangsUp();
  ASSERT_TRUE(Readable(connection.host, kWaitMs));  // the end of the connection has come
  line.Pump();                                      // the door waits
  unsigned char ch;
  int waiting;
  std::uint16_t errors = 0;
  EXPECT_EQ(line.ReadChar(kPort, ch, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(errors & 0xF3, platform::kErrBreak);
  EXPECT_EQ(line.UartStatus(kPort), 0x6030);  // carrier detect clear
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  int type = 0;
  int size = sizeof type;
  EXPECT_EQ(getsockopt(connection.host, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size),
            0);
}

// The host gets his socket back blocking, as he handed it over: a read of his with a time-out
// waits for it, rather than failing at once as a read of a non-blocking socket does.
TEST_F(WindowsTelnet, TheSocketIsGivenBackBlocking) {
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  DWORD timeoutMs = 200;
  ASSERT_EQ(setsockopt(connection.host, SOL_SOCKET, SO_RCVTIMEO,
                       reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs),
            0);
  char byte = 0;
  EXPECT_EQ(recv(connection.host, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

// WinSock's socket with its sends counted.
class CountedSends : public platform::WindowsTelnetSocket {
 public:
  platform::SocketIo Send(const unsigned char* bytes, std::size_t count,
                          std::size_t& put) override {
    ++sends;
    return WindowsTelnetSocket::Send(bytes, count, put);
  }
  int sends = 0;
};

// A map sent in the screens' small pieces leaves in one send when the door waits, with Nagle off
// for the run: a caller 100 ms away waits one round trip for it.
TEST(WindowsTelnetLines, AMapLeavesInOneSendWithNagleOff) {
  Connection connection;
  ASSERT_NE(connection.host, INVALID_SOCKET);
  CountedSends socket;
  platform::TelnetLine line(socket);
  ASSERT_EQ(line.Adopt(kPort, connection.HostHandle(), 128, 256), platform::kSerialOk);
  BOOL noDelay = FALSE;
  int size = sizeof noDelay;
  getsockopt(connection.host, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&noDelay), &size);
  EXPECT_TRUE(noDelay);
  std::string map;
  for (int row = 0; row < 24; ++row) map += std::string(160, static_cast<char>('A' + row));
  for (std::size_t at = 0; at < map.size(); at += 80) {
    int sent = 0;
    ASSERT_EQ(line.Send(kPort, 80, map.data() + at, sent), platform::kSerialOk);
  }
  EXPECT_EQ(socket.sends, 0);
  line.Pump();
  EXPECT_EQ(socket.sends, 1);
  EXPECT_EQ(connection.CallerReads(map.size()), map);
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  noDelay = TRUE;
  getsockopt(connection.host, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&noDelay), &size);
  EXPECT_FALSE(noDelay);  // given back as the host had it
}

// The whole way through the game's own layers: the drop file's socket handle opened as the
// caller's line, a screen sent and a key read on it, and his hang-up ending the run, saved.
TEST(WindowsTelnetRun, ACallerPlaysOverTheHandedSocketUntilHeHangsUp) {
  FakePlatform fake;
  Connection connection;
  ASSERT_NE(connection.host, INVALID_SOCKET);
  platform::WindowsTelnetLine line;
  platform::WindowsClock clock;
  platform::Sys().telnet = &line;
  platform::Sys().clock = &clock;
  callerInfo.remote = true;
  callerInfo.portNumber = kPort;
  callerInfo.lineKind = LineKind::kTelnetSocket;
  callerInfo.lineHandle = connection.HostHandle();
  runState.gameLoaded = true;
  OpenPort();
  ASSERT_EQ(platform::Sys().serial, &line);

  OUTPT("Kultivax \xFF screen");
  WaitTicks(1);  // the door waits: the gathered screen leaves
  std::string screen = connection.CallerReads(18);
  EXPECT_NE(screen.find("Kultivax \xFF\xFF screen"), std::string::npos) << screen;
  ASSERT_TRUE(connection.CallerSends("\xFF\xFB\x01m"));
  EXPECT_EQ(INPT(), 'm');

  connection.CallerHangsUp();
  EXPECT_EQ(ExitStatusOf([] { INPT(); }), 0);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[INPT] Dropped carrier!"), std::string::npos);
  EXPECT_TRUE(fake.FileExists("KULVA.DAT"));
}

}  // namespace
}  // namespace kx::testing
