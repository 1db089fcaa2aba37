// "/LEAGUE" in a game directory: without KULVA.IBB nothing changes; on a member its standings go
// to the coordinator by a .flo line, never twice, and a node the mailer holds busy is left alone
// until the next run attaches the newer packet; the table a member imports is stored whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "league/league_store.h"
#include "league/outbound.h"
#include "platform/folders.h"
#include "unit/league/league_fixture.h"

namespace kx::testing {
namespace {

using LeagueRun = LeagueDirectory;

std::vector<std::string> Files(const char* folder) {
  std::vector<std::string> names;
  platform::ListFiles(folder, names);
  return names;
}

TEST_F(LeagueRun, WithoutALeagueFileItSaysSoAndChangesNothing) {
  EXPECT_EQ(RunLeague(), 0);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: no league is configured (no KULVA.IBB here); nothing was done\n");
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
  EXPECT_FALSE(fake.FileExists("KULVA.DAT"));
  EXPECT_FALSE(fake.FileExists("KULVALG.DAT"));
}

TEST_F(LeagueRun, AMemberAttachesItsStandingsOnceAndImportsTheTable) {
  fake.WriteFile("KULVA.IBB", MemberFile());
  MakeGame();
  fake.WriteFile(
      "KULVAWIN.BBS",
      "Kultivax Winners Report  (Starting 01-Jan-1991)\r\n\r\n"
      "Game:  1   01-Feb-1991   Germs:120   Winner: FIRST ONE                       \r\n"
      "Game:  2   01-Mar-1991   Germs: 99   Winner: SECOND                          \r\n");
  ASSERT_EQ(RunLeague(), 0);
  std::vector<std::string> sent = Files(kLeagueOutFolder);
  ASSERT_EQ(sent.size(), 1u);
  std::string name = sent[0];
  EXPECT_EQ(name, PacketFileName({21, 1, 101, 0}, {21, 1, 100, 0}, 1));
  std::string flo = fake.ReadFile("out/00010064.flo");
  // A line of the system's text files, as the mailers of each system write them.
  const char* end = platform::PathSeparator() == '\\' ? "\r\n" : "\n";
  std::string line = "^";
  line += platform::FullPath((std::string(kLeagueOutFolder) + "/" + name).c_str());
  line += end;
  EXPECT_EQ(flo, line);
  EXPECT_FALSE(fake.FileExists("out/00010064.bsy"));

  // The packet is what the coordinator will read: this BBS's game and winners, newest first.
  std::string bytes = fake.ReadFile(std::string(kLeagueOutFolder) + "/" + name);
  LeaguePacket packet;
  const char* fault = "";
  ASSERT_TRUE(
      ReadPacket(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), packet, fault))
      << fault;
  ASSERT_EQ(packet.bbses.size(), 1u);
  EXPECT_STREQ(packet.bbses[0].name, "Agar Alley");
  EXPECT_EQ(packet.bbses[0].gameNumber, 1);
  ASSERT_EQ(packet.bbses[0].winners.size(), 2u);
  EXPECT_STREQ(packet.bbses[0].winners[0].name, "SECOND");
  EXPECT_EQ(packet.bbses[0].winners[1].germs, 120);

  // The next run's packet is another line; the first is never named twice.
  ASSERT_EQ(RunLeague(), 0);
  flo = fake.ReadFile("out/00010064.flo");
  EXPECT_EQ(std::count(flo.begin(), flo.end(), '\n'), 2);
  EXPECT_EQ(flo.find(name), flo.rfind(name));

  // The coordinator's table arrives and is stored whole.
  LeaguePacket table;
  table.kind = PacketKind::kTable;
  std::snprintf(table.leagueName, sizeof table.leagueName, "Spore League");
  table.from = {21, 1, 100, 0};
  table.to = {21, 1, 101, 0};
  table.sequence = 9;
  table.date = {1991, 7, 3};
  table.bbses = {SomeStandings("21:1/100", "The Petri Dish", 300),
                 SomeStandings("21:1/101", "Agar Alley", 80)};
  fake.WriteFile("in/table.klg", Sealed(table, '1'));
  ASSERT_EQ(RunLeague(), 0);
  EXPECT_FALSE(fake.FileExists("in/table.klg"));
  LeagueTable stored;
  ASSERT_TRUE(ReadLeagueTable(stored));
  ASSERT_EQ(stored.bbses.size(), 2u);
  EXPECT_STREQ(stored.bbses[0].name, "The Petri Dish");
  EXPECT_EQ(stored.bbses[1].players[0].germs, 80);
}

TEST_F(LeagueRun, ANodeTheMailerHoldsIsLeftAloneAndTheNextRunAttachesTheNewerPacket) {
  fake.WriteFile("KULVA.IBB", MemberFile());
  MakeGame();
  fake.WriteFile("out/00010064.bsy", "4242\n");
  fake.WriteFile("out/00010064.flo", "^/var/mail/other.pkt\n");
  ASSERT_EQ(RunLeague(), 0);
  EXPECT_NE(fake.standardError.text.find("The mailer holds 21:1/100"), std::string::npos);
  EXPECT_NE(Log().find("[LEAGUE] The mailer holds 21:1/100"), std::string::npos);
  EXPECT_EQ(fake.ReadFile("out/00010064.bsy"), "4242\n");
  EXPECT_EQ(fake.ReadFile("out/00010064.flo"), "^/var/mail/other.pkt\n");
  EXPECT_EQ(Files(kLeagueWaitFolder).size(), 1u);

  platform::Sys().files->Remove("out/00010064.bsy");
  ASSERT_EQ(RunLeague(), 0);
  EXPECT_TRUE(Files(kLeagueWaitFolder).empty());
  std::vector<std::string> sent = Files(kLeagueOutFolder);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], PacketFileName({21, 1, 101, 0}, {21, 1, 100, 0}, 2));
  std::string flo = fake.ReadFile("out/00010064.flo");
  EXPECT_EQ(flo.rfind("^/var/mail/other.pkt\n^", 0), 0u);
  EXPECT_NE(flo.find(sent[0]), std::string::npos);
  EXPECT_FALSE(fake.FileExists("out/00010064.bsy"));
}

TEST_F(LeagueRun, TheCoordinatorSendsOneTablePacketToEachMemberInItsOwnZoneOrAnother) {
  std::string file = CoordinatorFile();
  file.replace(file.find("21:1/102"), 8, "3:7/9.4");
  fake.WriteFile("KULVA.IBB", file);
  MakeGame();
  fake.WriteFile("in/s.klg", Sealed(StandingsPacket("21:1/101", 1), '1'));
  ASSERT_EQ(RunLeague(), 0);
  EXPECT_TRUE(fake.FileExists("out/00010065.flo"));
  EXPECT_TRUE(fake.FileExists("out.003/00070009.pnt/00000004.flo"));
  LeagueTable stored;
  ASSERT_TRUE(ReadLeagueTable(stored));
  ASSERT_EQ(stored.bbses.size(), 2u);  // its own game and 21:1/101's
  EXPECT_STREQ(stored.bbses[0].address, "21:1/100");
  EXPECT_STREQ(stored.bbses[1].address, "21:1/101");
}

}  // namespace
}  // namespace kx::testing
