// The UTF-8 layer over a caller's line: what the game sends reaches the backend in UTF-8 within
// the 255 bytes its queue holds, keys split between two reads come whole, and the backend's
// statuses and error words come through as they were.
#include "platform/utf8_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace kx::testing {
namespace {

class Utf8LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fake.serial.Open(1, 128, 256), platform::kSerialOk);
    line.Wrap(&fake.serial, 256);
  }
  int Send(const std::string& text) {
    int sent = -1;
    status = line.Send(1, static_cast<int>(text.size()), text.data(), sent);
    return sent;
  }
  // The next key, or -1 when none is ready.
  int Key() {
    unsigned char key = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    int got = line.ReadChar(1, key, waiting, errors);
    lastErrors = errors;
    return got == platform::kSerialOk ? key : -1;
  }
  int KeysReady() {
    int count = -1;
    std::uint16_t errors = 0;
    EXPECT_EQ(line.InQueued(1, count, errors), platform::kSerialOk);
    return count;
  }

  FakePlatform fake;
  platform::Utf8Line line;
  int status = -1;
  std::uint16_t lastErrors = 0;
};

TEST_F(Utf8LineTest, SendsUtf8AndTakesOnlyWhatFitsTheQueueWhole) {
  EXPECT_EQ(Send("\xC9\xCD\xBB ok"), 6);
  EXPECT_EQ(status, platform::kSerialOk);
  EXPECT_EQ(fake.serial.queued, "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 ok");
  int waiting = 0;
  EXPECT_EQ(line.OutQueued(1, waiting), platform::kSerialOk);
  EXPECT_EQ(waiting, 12);  // the bytes on the line, not the game's 6
  // 243 bytes of room take 81 frame pieces; the 82nd would need three more bytes.
  EXPECT_EQ(Send(std::string(100, '\xCD')), 81);
  EXPECT_EQ(status, platform::kSerialQueueFull);
  EXPECT_EQ(fake.serial.queued.size(), 255u);
  EXPECT_EQ(Send("\xCD"), 0);
  EXPECT_EQ(status, platform::kSerialQueueFull);
  // Once the line has drained, the room is found again without being asked for first.
  fake.serial.Drain(255);
  EXPECT_EQ(Send(std::string(20, '\xDB')), 20);
  EXPECT_EQ(status, platform::kSerialOk);
  EXPECT_EQ(fake.serial.queued.size(), 60u);
}

TEST_F(Utf8LineTest, KeySplitAcrossTwoReadsComesWhenItsLastByteDoes) {
  fake.serial.PeerTypes("a\xE2\x95");
  EXPECT_EQ(Key(), 'a');
  EXPECT_EQ(KeysReady(), 0);
  EXPECT_EQ(Key(), -1);
  fake.serial.PeerTypes("\x94");
  EXPECT_EQ(KeysReady(), 1);
  EXPECT_EQ(Key(), 0xC9);
  // A character without a code page 437 form is no key; the one after it is.
  fake.serial.PeerTypes("\xE2\x82\xAC");
  EXPECT_EQ(KeysReady(), 0);
  fake.serial.PeerTypes("\xC3\xA9");
  EXPECT_EQ(Key(), 0x82);
  EXPECT_EQ(Key(), -1);
}

TEST_F(Utf8LineTest, LineErrorsAndAPurgeComeThroughTheLayer) {
  fake.serial.PeerTypes("\xC3", platform::kErrFraming);
  fake.serial.PeerTypes("\xA9");
  EXPECT_EQ(Key(), 0x82);
  EXPECT_EQ(lastErrors, platform::kErrFraming);  // the key's bytes came with the error
  fake.serial.PeerTypes("\xC3");
  EXPECT_EQ(Key(), -1);
  EXPECT_EQ(line.PurgeIn(1), platform::kSerialOk);
  fake.serial.PeerTypes("\xA9");  // the rest of a character the purge threw away
  EXPECT_EQ(Key(), 0xA9);
  fake.serial.pendingErrors = platform::kErrBreak;
  EXPECT_EQ(Key(), -1);
  EXPECT_EQ(lastErrors, platform::kErrBreak);
  fake.serial.open = false;
  unsigned char key = 0;
  int waiting = 0;
  std::uint16_t errors = 0;
  EXPECT_EQ(line.ReadChar(1, key, waiting, errors), platform::kSerialNotOpen);
  EXPECT_EQ(Send("x"), 0);
  EXPECT_EQ(status, platform::kSerialNotOpen);
}

}  // namespace
}  // namespace kx::testing
