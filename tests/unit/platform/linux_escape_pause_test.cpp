// The sysop's ESC on a real terminal: a lone ESC is told from an Alt chord (ESC and a letter) by
// the short pause after it, as a terminal sends the two bytes of a chord at once and a sysop
// cannot press ESC and then a letter within it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/terminal_keys.h"
#include "support/pty_session.h"
#include "terminal/sysop_keys.h"

namespace kx::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kWaitMs = 5000;  // reached only when something is broken

const char* NameOf(SysopKeyPress press) {
  switch (press.key) {
    case SysopKey::kTerminate:
      return "esc";
    case SysopKey::kHangUp:
      return "alt-h";
    case SysopKey::kNone:
      return nullptr;  // a plain key: shown as typed
    default:
      return "other";
  }
}

// A child at the terminal reading the sysop's keys as the status screen does, each shown in
// brackets, until he types 'q'.
int SysopAtHisKeyboard() {
  platform::UseSystemPlatform(false);
  platform::Console& console = *platform::Sys().console;
  console.Write("[ready]", 7);
  for (;;) {
    SysopKeyPress press = ReadSysopKey();
    const char* name = NameOf(press);
    char shown[16];
    int length = name ? std::snprintf(shown, sizeof shown, "[%s]", name)
                      : std::snprintf(shown, sizeof shown, "[%c]", press.typed);
    console.Write(shown, static_cast<std::size_t>(length));
    if (press.typed == 'q') return 0;
  }
}

struct Case {
  const char* what;
  int pauseMs;         // after the ESC, before what follows it
  const char* after;   // typed after the pause
  const char* read;    // the keys the sysop's reading gives, 'q' last
  int longestPauseMs;  // the pause may run this long and the case still mean what it says
};

TEST(EscapePause, ALoneEscIsToldFromAnAltChordByThePauseAfterIt) {
  static_assert(platform::kEscapePauseMs > 20 && platform::kEscapePauseMs < 200);
  const Case cases[] = {
      {"ESC, then nothing", 200, "q", "[esc][q]", 100000},
      {"ESC and h 20 ms apart: Alt-H", 20, "hq", "[alt-h][q]", 80},
      {"ESC and h 300 ms apart: two keys", 300, "hq", "[esc][h][q]", 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A loaded machine may hold this thread well past the short pause: such a try says nothing
    // and is made again.
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 5) << "the pause after ESC never ran as short as it should";
      PtySession door;
      ASSERT_TRUE(door.StartFunction(SysopAtHisKeyboard));
      ASSERT_TRUE(door.ReadUntil("[ready]", kWaitMs));
      ASSERT_TRUE(door.Send("\x1B"));
      const SteadyClock::time_point escaped = SteadyClock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
      ASSERT_TRUE(door.Send(c.after));
      const auto paused =
          std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - escaped)
              .count();
      ASSERT_TRUE(door.ReadUntil("[q]", kWaitMs)) << door.Output();
      EXPECT_EQ(door.WaitExit(kWaitMs), 0);
      if (paused > c.longestPauseMs) continue;
      EXPECT_EQ(door.Output().substr(door.Output().find("[ready]") + 7), c.read);
      break;
    }
  }
}

}  // namespace
}  // namespace kx::testing
