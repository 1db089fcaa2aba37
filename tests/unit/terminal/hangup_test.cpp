// The host's hang-up and end request in whole runs on the fake machine: wherever they come, the
// run ends once, as a lost carrier, with the game saved once it has been loaded; a run already
// ending is not ended again.
#include "terminal/hangup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"

namespace kx::testing {
namespace {

constexpr const char* kDroppedCarrier = "\r\n[INPT] Dropped carrier! [0:0/0]\r\n";

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    count++;
  return count;
}

int RunTheDoor() {
  std::vector<std::string> words{"kultivax"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return ExitStatusOf([&] { RunDoor(static_cast<int>(argv.size()), argv.data()); });
}

TEST(HostHangup, EndsTheRunOnceAsALostCarrierWhereverItComes) {
  struct Case {
    const char* where;
    bool remote;
    const char* keys;     // the caller's
    const char* trigger;  // the request comes once the caller has been sent this
    bool hangup;          // SIGHUP rather than an end request
    bool saved;           // the game had been loaded
    const char* neverSent;
    bool heldLine = false;  // the line takes nothing: the request comes at tick 50 of the wait
  };
  const Case cases[] = {
      {"the title's animation", false, "", "m\xDB", false, false, "(Revision"},
      {"the title's pause", false, " ", "key to continue", false, false, "Enter option?"},
      {"a row answer", false, " d5\r", "Enter ROW?", false, true, "Enter COLUMN?"},
      {"the menu, hang-up", false, " Q", "Enter option?", true, true, "Return to BBS?"},
      {"the return message", false, " QY  ", "We now return", false, true, "Test BBS"},
      {"remote: the title's animation", true, "", "m\xDB", false, false, "(Revision"},
      {"remote: the menu", true, " ", "Enter option?", false, true, "<"},
      {"remote: output waiting for room", true, "", "", false, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    FakePlatform fake;
    fake.WriteFile("KULVA.CFG", ConfigFileText({}));
    fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Lou", .remote = c.remote}));
    fake.WriteFile("ORVANDE.BYE", "Bye!\r\n");
    auto request = [&](const std::string& sent) {
      if (c.heldLine ? fake.clock.totalTicks < 50 : sent.find(c.trigger) == std::string::npos)
        return;
      (c.hangup ? fake.process.hangup : fake.process.endRequested) = true;
    };
    if (c.heldLine) fake.serial.drainPerTick = 0;
    if (c.remote) {
      // His keys come once the port is open; his output leaves at the ticks of the door's waits.
      fake.clock.onTick.push_back([&](std::int64_t tick) {
        if (tick == 1) fake.serial.PeerTypes(c.keys);
        request(fake.serial.sent);
      });
    } else {
      fake.console.Type(c.keys);
      fake.console.onWrite = request;
    }
    EXPECT_EQ(RunTheDoor(), 0);
    const std::string& sent = c.remote ? fake.serial.sent : fake.console.output;
    if (c.heldLine) {
      // At once, not after the output's time-out; then SessionEnd's five waits for the line.
      EXPECT_EQ(fake.clock.totalTicks, 50 + 5 * 6);
    } else {
      EXPECT_EQ(sent.find(c.neverSent), std::string::npos);
    }
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_EQ(Occurrences(log, kDroppedCarrier), 1) << log;
    EXPECT_EQ(fake.FileExists("KULVA.DAT"), c.saved);
    if (c.remote) {
      EXPECT_NE(fake.console.output.find(" ALARM!! [INPT] Dropped carrier! "), std::string::npos);
    }
  }
}

TEST(HostHangup, ARunAlreadyEndingIsNotEndedAgain) {
  // The request comes while SessionEnd lets the caller's last output drain.
  FakePlatform fake;
  fake.WriteFile("KULVA.CFG", ConfigFileText({}));
  fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Lou", .remote = true}));
  fake.WriteFile("ORVANDE.BYE", "Bye!\r\n");
  bool cameWhileEnding = false;
  fake.clock.onTick.push_back([&](std::int64_t tick) {
    if (tick == 1) fake.serial.PeerTypes(" QY  ");
    if (!runState.ending) return;
    fake.process.endRequested = true;
    cameWhileEnding = true;
  });
  EXPECT_EQ(RunTheDoor(), 0);
  EXPECT_TRUE(cameWhileEnding);
  EXPECT_EQ(fake.ReadFile("KULVA.ERR").find("Dropped carrier"), std::string::npos);
  EXPECT_TRUE(fake.FileExists("KULVA.DAT"));
  EXPECT_EQ(Occurrences(fake.console.output, "Exiting"), 1);
  EXPECT_EQ(std::count(fake.serial.calls.begin(), fake.serial.calls.end(), "close"), 1);
}

TEST(HostHangup, OnlyACallerAtTheConsoleTakesTheBreakKeys) {
  struct Case {
    const char* who;
    std::vector<std::string> arguments;
    bool remote;
    bool handed;
  };
  const Case cases[] = {{"caller at the console", {}, false, true},
                        {"remote caller", {}, true, false},
                        {"sysop", {"/SYSOP"}, false, false}};
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.WriteFile("KULVA.CFG", ConfigFileText({}));
    fake.WriteFile("CALLINFO.BBS", DropFileText({.name = "Lou", .remote = c.remote}));
    std::vector<std::string> words{"kultivax"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    ExitStatusOf([&] { RunDoor(static_cast<int>(argv.size()), argv.data()); });  // no keys
    EXPECT_EQ(fake.process.consoleIsCallers, c.handed) << c.who;
  }
}

}  // namespace
}  // namespace kx::testing
