// The coordinator's import of its members' packets: a good packet applied once, and every bad
// packet of the table refused whole, moved to bad/ as it came with a log line saying why, and
// the league's store unchanged; every other file of the inbound left alone.
#include "league/league_import.h"

#include <gtest/gtest.h>

#include "league/league_store.h"
#include "league/outbound.h"
#include "unit/league/league_fixture.h"

namespace kx::testing {
namespace {

// Drives the coordinator's import against a store in memory that already holds packet 5 from
// 21:1/101. SetUp reads the league file first, because checking a packet needs its members and
// keys, then checks and applies that packet. ImportOne puts one file in the inbound, runs
// ImportInbound and hands back what the log gained. A further packet from 21:1/101 therefore needs
// a sequence above 5 to be taken, and a refusal is proved by the encoded store staying the same.
class LeagueImport : public LeagueDirectory {
 protected:
  void SetUp() override {
    LeagueDirectory::SetUp();
    fake.WriteFile("KULVA.IBB", CoordinatorFile());
    bool missing = false;
    ASSERT_TRUE(ReadLeagueFile(config, missing));
    // The coordinator has applied 21:1/101's packet 5 already.
    LeaguePacket first = StandingsPacket("21:1/101", 5);
    // The digit is 1 because the coordinator's file gives 21:1/101 the key of 1s; with another the
    // MAC would not verify below.
    std::string sealed = Sealed(first, '1');
    LeaguePacket read;
    std::string why;
    ASSERT_TRUE(CheckPacket(config, store, reinterpret_cast<const std::uint8_t*>(sealed.data()),
                            sealed.size(), read, why))
        << why;
    ApplyPacket(config, store, read);
    lastApplied = sealed;
  }

  // Imports the one file `bytes` under `name`; true when it was applied.
  bool ImportOne(const std::string& name, const std::string& bytes, std::string& logged) {
    fake.WriteFile("in/" + name, bytes);
    std::string logBefore = Log();
    std::vector<std::string> applied;
    // The call goes through the whole inbound, not just this file, so the result speaks for one
    // packet only while earlier ones have left the folder.
    ImportInbound(config, store, applied);
    logged = Log().substr(logBefore.size());
    return !applied.empty();
  }

  LeagueConfig config;
  LeagueStore store;
  std::string lastApplied;
};

TEST_F(LeagueImport, AGoodPacketIsAppliedAndItsSenderNamedAsTheCoordinatorNamesIt) {
  ASSERT_EQ(store.table.bbses.size(), 1u);
  const LeagueBbs& bbs = store.table.bbses[0];
  EXPECT_STREQ(bbs.address, "21:1/101");
  // The packet calls its sender "whatever it calls itself"; the stored name comes from the Member
  // line instead.
  EXPECT_STREQ(bbs.name, "Agar Alley");
  EXPECT_EQ(bbs.sequence, 5u);
  ASSERT_EQ(bbs.players.size(), 2u);
  EXPECT_STREQ(bbs.players[1].name, "Olli");
  EXPECT_EQ(bbs.players[0].germs, 100);
  EXPECT_EQ(bbs.players[0].squares, 7);
  ASSERT_EQ(bbs.winners.size(), 1u);
  EXPECT_STREQ(bbs.winners[0].date, "02-Jul-1991");
  EXPECT_EQ(LastSequenceFrom(store, "21:1/101"), 5u);

  std::string logged;
  EXPECT_TRUE(ImportOne("next.klg", Sealed(StandingsPacket("21:1/101", 6, 140), '1'), logged));
  EXPECT_EQ(store.table.bbses[0].players[0].germs, 140);
  EXPECT_FALSE(fake.FileExists("bad/next.klg"));
}

TEST_F(LeagueImport, EveryBadPacketIsRefusedMovedToBadAndLoggedWithNothingApplied) {
  // Sequence 6 under the right key would be applied, so a case spoilt from it is refused for its
  // own fault alone.
  std::string good = Sealed(StandingsPacket("21:1/101", 6), '1');
  LeaguePacket stranger = StandingsPacket("21:1/199", 6);
  LeaguePacket otherLeague = StandingsPacket("21:1/101", 6);
  std::snprintf(otherLeague.leagueName, sizeof otherLeague.leagueName, "Mould League");
  LeaguePacket otherDestination = StandingsPacket("21:1/101", 6);
  ParseFtnAddress("21:1/102", otherDestination.to);
  LeaguePacket old = StandingsPacket("21:1/101", 4);
  LeaguePacket othersStandings = StandingsPacket("21:1/101", 6);
  // The header still says 21:1/101 and the seal is made after this change, so the MAC verifies and
  // only the address inside the standings gives it away.
  std::snprintf(othersStandings.bbses[0].address, kFtnAddressSize, "21:1/102");
  std::string garbage(1u << 20, '\0');
  // 131 is odd, so each 256 bytes in a row hold every value once, starting 7, 138, 13, and the
  // garbage is the same on every run.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);

  struct Case {
    std::string name;
    std::string bytes;
    const char* why;
  };
  std::vector<Case> cases = {
      {"wrongkey", Sealed(StandingsPacket("21:1/101", 6), '2'), "its MAC does not verify"},
      {"stranger", Sealed(stranger, '1'), "from 21:1/199, which is not a member"},
      {"league", Sealed(otherLeague, '1'), "of another league (Mould League)"},
      {"destination", Sealed(otherDestination, '1'), "addressed to another BBS (21:1/102)"},
      {"replay", lastApplied, "sequence 5 is not above 5"},
      {"old", Sealed(old, '1'), "sequence 4 is not above 5"},
      {"impostor", Sealed(othersStandings, '1'), "the standings of another BBS"},
      {"garbage", garbage, "not a league packet"},
      {"toolong", good + std::string(kPacketSizeMost, 'x'), "too long for a league packet"},
      {"trailing", good + "x", "bytes after its MAC"},
  };
  // A changed byte anywhere: the form, the MAC, or the field it lands in refuses it.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string changed = good;
    // Flipping one bit makes the byte differ whatever it held.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    // Which check catches the change depends on where it lands, so the reason is left empty and
    // the search of the log matches only the refusal and the file's name.
    cases.push_back({"changed" + std::to_string(at), changed, ""});
  }
  // Cut anywhere, at every field boundary and within every field.
  for (std::size_t length = 0; length < good.size(); ++length)
    cases.push_back({"cut" + std::to_string(length), good.substr(0, length), ""});

  fake.WriteFile("in/NETMAIL.PKT", "the BBS's own mail");
  fake.WriteFile("in/readme.txt", "another door's file");
  std::vector<std::uint8_t> before = EncodeLeagueStore(store);
  for (const Case& c : cases) {
    std::string logged;
    std::string name = c.name + ".KLG";
    EXPECT_FALSE(ImportOne(name, c.bytes, logged)) << c.name;
    EXPECT_FALSE(fake.FileExists("in/" + name)) << c.name;
    ASSERT_TRUE(fake.FileExists("bad/" + name)) << c.name;
    EXPECT_EQ(fake.ReadFile("bad/" + name), c.bytes) << c.name;
    EXPECT_NE(logged.find("[LEAGUE] Refused the packet " + name + ": " + c.why), std::string::npos)
        << c.name << ": " << logged;
    EXPECT_NE(logged.find("moved to bad/"), std::string::npos) << c.name;
    // Stops at the first difference, as a packet let through could raise the last sequence and
    // change the reasons expected of later cases.
    ASSERT_EQ(EncodeLeagueStore(store), before) << c.name;
  }
  EXPECT_EQ(fake.ReadFile("in/NETMAIL.PKT"), "the BBS's own mail");
  EXPECT_EQ(fake.ReadFile("in/readme.txt"), "another door's file");
}

TEST_F(LeagueImport, APacketDeliveredTwiceIsAppliedOnceAndTheCopyRefusedAsAReplay) {
  std::string next = Sealed(StandingsPacket("21:1/101", 6, 150), '1');
  fake.WriteFile("in/a.klg", next);
  fake.WriteFile("in/b.klg", next);
  std::vector<std::string> applied;
  // Both copies go through one call, so the sequence 6 taken from a.klg must already count when
  // b.klg is checked.
  ImportInbound(config, store, applied);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(store.table.bbses[0].players[0].germs, 150);
  EXPECT_TRUE(fake.FileExists("bad/b.klg"));
  EXPECT_NE(Log().find("sequence 6 is not above 6"), std::string::npos);
}

TEST_F(LeagueImport, NamesAndTextsOfAPacketPassTheDropFilesFilter) {
  LeaguePacket packet = StandingsPacket("21:1/101", 6);
  std::snprintf(packet.bbses[0].players[0].name, kNameSize, "Ev\x1b[2Jil\x7f\x9b");
  std::snprintf(packet.bbses[0].winners[0].name, kNameSize,
                "\a"
                "Bell\r\n");
  std::string logged;
  // Control bytes do not get a packet refused: it is sealed with them inside and applied, and the
  // stored texts come out without them.
  ASSERT_TRUE(ImportOne("escapes.klg", Sealed(packet, '1'), logged));
  EXPECT_STREQ(store.table.bbses[0].players[0].name, "Ev[2Jil");
  EXPECT_STREQ(store.table.bbses[0].winners[0].name, "Bell");
}

}  // namespace
}  // namespace kx::testing
