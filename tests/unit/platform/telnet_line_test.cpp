// The portable telnet line over a scripted socket: how many sends a screen costs, what counts in
// the transmit queue, how much a pass reads, the socket's options given back and the drain at
// close. The systems' own sockets are tried in linux_telnet_test and windows_telnet_test.
#include "platform/telnet_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::testing {
namespace {

constexpr int kPort = 1;

// A socket whose peer is a script: what the caller sent waits in `incoming`, each send takes at
// most `room` bytes (the socket's free space), and every call is noted.
class ScriptedSocket : public platform::TelnetSocket {
 public:
  bool IsSocket(int) override { return true; }
  bool Take(int, char*, std::size_t) override { return true; }
  void Release() override { released = true; }
  platform::SocketIo Read(unsigned char* into, std::size_t most, std::size_t& got) override {
    reads.push_back(most);
    if (incoming.empty()) return platform::SocketIo::kNothing;
    got = std::min(most, incoming.size());
    std::copy_n(incoming.begin(), got, into);
    incoming.erase(0, got);
    return platform::SocketIo::kMoved;
  }
  platform::SocketIo Send(const unsigned char* bytes, std::size_t count,
                          std::size_t& put) override {
    ++sends;
    if (room == 0) return platform::SocketIo::kNothing;
    put = std::min(count, room);
    room -= put;
    wire.append(reinterpret_cast<const char*>(bytes), put);
    return platform::SocketIo::kMoved;
  }
  bool HungUp() override { return false; }
  bool WaitForRoom(int) override {
    ++roomWaits;
    room = roomAtWait;
    return room > 0;
  }
  bool RunEnding() override { return ending; }
  std::int64_t Nanoseconds() override { return now += 1000; }
  platform::WaitWatch Watch(bool input, bool output) override {
    platform::WaitWatch watch;
    watch.descriptor = 7;
    watch.input = input;
    watch.output = output;
    return watch;
  }
  std::size_t Segment() override { return 1000; }
  int NoDelay() override { return noDelay; }
  bool SetNoDelay(int on) override {
    noDelay = on;
    return true;
  }
  bool Blocking() override { return blocking; }
  void SetBlocking(bool on) override { blocking = on; }

  std::string incoming;
  std::string wire;
  std::size_t room = 1 << 20;
  std::size_t roomAtWait = 0;
  int sends = 0;
  int roomWaits = 0;
  std::vector<std::size_t> reads;
  bool ending = false;
  bool released = false;
  int noDelay = 0;
  bool blocking = true;
  std::int64_t now = 0;
};

class TelnetLineOverASocket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(line.Adopt(kPort, 3, 128, 256), platform::kSerialOk); }

  int Waiting() {
    int count = -1;
    EXPECT_EQ(line.OutQueued(kPort, count), platform::kSerialOk);
    return count;
  }
  // The game sends `text` as the screens do, in pieces, waiting for room when the queue is full.
  void GameSends(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      int sent = 0;
      int length = static_cast<int>(std::min<std::size_t>(80, text.size() - at));
      if (line.Send(kPort, length, text.data() + at, sent) == platform::kSerialQueueFull)
        line.Pump();
      at += static_cast<std::size_t>(sent);
    }
  }

  ScriptedSocket socket;
  platform::TelnetLine line{socket};
};

// A map of some 4 KB, sent in 80-byte pieces, leaves in one send when the door waits: a caller
// far away waits one round trip for it, not one for each piece.
TEST_F(TelnetLineOverASocket, AMapLeavesInOneSendWhenTheDoorWaits) {
  std::string map;
  for (int row = 0; row < 24; ++row) map += std::string(170, static_cast<char>('A' + row)) + "\xFF";
  GameSends(map);
  EXPECT_EQ(socket.sends, 0);
  EXPECT_EQ(Waiting(), 0);  // gathered: gone from the queue
  line.Pump();
  EXPECT_EQ(socket.sends, 1);
  std::string framed;
  for (char byte : map) framed += byte == '\xFF' ? std::string("\xFF\xFF") : std::string(1, byte);
  EXPECT_EQ(socket.wire, framed);
}

// A gather that fills sends its whole segments and keeps the rest; only what the socket refused
// counts in the queue again, up to 255.
TEST_F(TelnetLineOverASocket, AFullGatherSendsWholeSegmentsAndOnlyTheRefusedCounts) {
  GameSends(std::string(platform::TelnetLine::kGatherSize + 100, 'x'));
  EXPECT_EQ(socket.sends, 1);
  EXPECT_EQ(socket.wire.size(), platform::TelnetLine::kGatherSize / 1000 * 1000);
  EXPECT_EQ(Waiting(), 0);
  socket.room = 10;
  line.Pump();
  EXPECT_EQ(Waiting(), 255);
  EXPECT_EQ(line.UartStatus(kPort) >> 8, 0);
  socket.room = 1 << 20;
  line.Pump();
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(socket.wire.size(), platform::TelnetLine::kGatherSize + 100);
}

// Reads grow from 4 KB to 16 KB while they find no key and fall back to 4 KB at a key; a socket
// found empty is not read again until the door waits.
TEST_F(TelnetLineOverASocket, ReadsGrowWhileTheyFindNoKeyAndShrinkAtOne) {
  std::string commands;
  for (int i = 0; i < 30000; ++i) commands += "\xFF\xF1";
  socket.incoming = commands + "k";
  for (int pass = 0; pass < 6; ++pass) line.Pump();
  unsigned char key = 0;
  int waiting = 0;
  std::uint16_t errors = 0;
  EXPECT_EQ(line.ReadChar(kPort, key, waiting, errors), platform::kSerialOk);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(line.ReadChar(kPort, key, waiting, errors), platform::kSerialNoChar);
  EXPECT_EQ(line.ReadChar(kPort, key, waiting, errors), platform::kSerialNoChar);
  std::vector<std::size_t> expected = {4096, 8192, 16384, 16384, 16384, 4096};
  EXPECT_EQ(socket.reads, expected);  // the second look within the empty window reads nothing
}

// The run has Nagle off; the close gives the host his option and blocking mode back and lets go.
TEST_F(TelnetLineOverASocket, NagleIsOffForTheRunAndTheSocketIsGivenBackAsFound) {
  EXPECT_EQ(socket.noDelay, 1);
  socket.blocking = false;  // what the system's calls did to it meanwhile
  EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
  EXPECT_EQ(socket.noDelay, 0);
  EXPECT_TRUE(socket.blocking);
  EXPECT_TRUE(socket.released);
}

// A closing door waits for room to send the last screen, unless the run is ending on the host's
// word; the watch asks for room only once the socket refused output.
TEST_F(TelnetLineOverASocket, TheCloseDrainsTheLastScreenUnlessTheRunIsEnding) {
  for (bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "ending" : "not ending");
    socket.wire.clear();
    socket.roomWaits = 0;
    socket.ending = ending;
    if (ending) {
      ASSERT_EQ(line.Adopt(kPort, 3, 128, 256), platform::kSerialOk);
    }
    GameSends("goodbye");
    socket.room = 3;
    line.Pump();
    EXPECT_TRUE(line.LineWatch(kPort, 0).output);
    socket.roomAtWait = 100;
    EXPECT_EQ(line.Close(kPort), platform::kSerialOk);
    EXPECT_EQ(socket.roomWaits, ending ? 0 : 1);
    EXPECT_EQ(socket.wire, ending ? "goo" : "goodbye");
  }
}

}  // namespace
}  // namespace kx::testing
