// A league of three BBSes in one temporary game directory for the league's tests: the
// coordinator 21:1/100 and its members 21:1/101 and 21:1/102, each link with its own key, the
// mailer's folders beside the game, and packets made as a member or the coordinator makes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/database.h"
#include "league/league_file.h"
#include "league/packet.h"
#include "platform/folders.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "support/game_files.h"

namespace kx::testing {

inline std::string KeyHex(char digit) {
  return std::string(64, digit);
}

inline std::vector<std::uint8_t> KeyBytes(char digit) {
  std::uint8_t byte = static_cast<std::uint8_t>(std::stoi(std::string(2, digit), nullptr, 16));
  return std::vector<std::uint8_t>(32, byte);
}

// The coordinator's league file, its members with the keys 1111... and 2222...
inline std::string CoordinatorFile() {
  return JoinLines({"; the coordinator of the Spore League", "League Spore League",
                    "BBS The Petri Dish", "Address 21:1/100", "Outbound out", "Inbound in",
                    "Member 21:1/101 " + KeyHex('1') + " Agar Alley",
                    "Member 21:1/102 " + KeyHex('2') + " Culture Club"});
}

// The member 21:1/101's league file.
inline std::string MemberFile() {
  return JoinLines({"League Spore League", "BBS Agar Alley", "Address 21:1/101", "Outbound out",
                    "Inbound in", "Coordinator 21:1/100", "Key " + KeyHex('1')});
}

inline LeagueBbs SomeStandings(const char* address, const char* name, int germs) {
  LeagueBbs bbs{};
  std::snprintf(bbs.address, sizeof bbs.address, "%s", address);
  std::snprintf(bbs.name, sizeof bbs.name, "%s", name);
  bbs.standingsDate = DateStamp{1991, 7, 3};
  bbs.gameNumber = 4;
  bbs.turn = 12;
  bbs.playerCount = 2;
  LeaguePlayer first{"Mira", 'A', germs, 30, 7};
  LeaguePlayer second{"Olli", 'B', germs / 2, 10, 3};
  bbs.players = {first, second};
  LeagueWinner winner{"Sampo", "02-Jul-1991", 210};
  bbs.winners = {winner};
  return bbs;
}

// A member's standings packet for the coordinator 21:1/100.
inline LeaguePacket StandingsPacket(const char* from, std::uint32_t sequence, int germs = 100) {
  LeaguePacket packet;
  packet.kind = PacketKind::kStandings;
  std::snprintf(packet.leagueName, sizeof packet.leagueName, "Spore League");
  ParseFtnAddress(from, packet.from);
  ParseFtnAddress("21:1/100", packet.to);
  packet.sequence = sequence;
  packet.date = DateStamp{1991, 7, 3};
  packet.bbses = {SomeStandings(from, "whatever it calls itself", germs)};
  return packet;
}

inline std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::string Sealed(const LeaguePacket& packet, char keyDigit) {
  std::vector<std::uint8_t> key = KeyBytes(keyDigit);
  return Bytes(WritePacket(packet, key.data(), key.size()));
}

class LeagueDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.WriteFile("KULVA.CFG", ConfigFileText({}));
    ASSERT_TRUE(platform::MakeFolder("in"));
    ASSERT_TRUE(platform::MakeFolder("out"));
  }
  // Runs the door with the switches; returns the exit status.
  int Run(std::vector<std::string> arguments) {
    ResetRunRecords();
    fake.standardError.text.clear();
    arguments.insert(arguments.begin(), "kultivax");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    int status = ExitStatusOf([&] { RunDoor(static_cast<int>(argv.size()), argv.data()); });
    fake.files.Unlock("KULVA.LCK");
    return status;
  }
  int RunLeague() { return Run({"/LEAGUE"}); }
  // A new game here, as the nightly event makes one.
  void MakeGame() { ASSERT_EQ(Run({"/REPORT", "/UPDATE"}), 0); }
  std::string Log() { return fake.FileExists("KULVA.ERR") ? fake.ReadFile("KULVA.ERR") : ""; }

  FakePlatform fake;
};

}  // namespace kx::testing
