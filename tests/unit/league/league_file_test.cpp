// The league file: both roles read with keys in any case and comments, and every fault named
// with its key and line, on standard error and in the log, the league off for the run.
#include "league/league_file.h"

#include <gtest/gtest.h>

#include "unit/league/league_fixture.h"

namespace kx::testing {
namespace {

using LeagueFile = LeagueDirectory;

// Writes KULVA.IBB texts into a fake game folder and checks what ReadLeagueFile makes of them: a
// filled LeagueConfig, a fault reported on standard error and in the log, or an absent file met
// with silence. The return value and the missing flag are checked together, since false alone does
// not tell a faulty file from an absent one. Each test starts the flag at the opposite of the
// value it expects, so a call that left it untouched would fail.
TEST_F(LeagueFile, ReadsTheCoordinatorAndAMemberWithKeysInAnyCaseAndComments) {
  fake.WriteFile("KULVA.IBB", CoordinatorFile());
  LeagueConfig config;
  bool missing = true;
  ASSERT_TRUE(ReadLeagueFile(config, missing));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(config.coordinator);
  EXPECT_STREQ(config.leagueName, "Spore League");
  EXPECT_EQ(FtnAddressText(config.address), "21:1/100");
  ASSERT_EQ(config.links.size(), 2u);
  EXPECT_STREQ(config.links[1].name, "Culture Club");
  // Byte 31 is the last of the 32 that the 64 hex digits make, each pair 22 giving 0x22, so the
  // key was read to its end.
  EXPECT_EQ(config.links[1].key[31], 0x22);

  fake.WriteFile("KULVA.IBB", JoinLines({"  ; a member on a point, far away", "LEAGUE Spore League",
                                         "bbs Agar \x1b[5mAlley ; its name", "aDDress 2:5/7.3",
                                         "outbound /var/spool/out/", "Inbound in",
                                         "COORDINATOR 21:1/100", "key " + KeyHex('a')}));
  // The same config is used again, so a coordinator flag or a second link left from the first read
  // would fail the checks below.
  ASSERT_TRUE(ReadLeagueFile(config, missing));
  EXPECT_FALSE(config.coordinator);
  EXPECT_STREQ(config.bbsName, "Agar [5mAlley");  // the escape byte filtered out
  EXPECT_EQ(FtnAddressText(config.address), "2:5/7.3");
  EXPECT_EQ(config.outbound, "/var/spool/out");
  ASSERT_EQ(config.links.size(), 1u);
  EXPECT_EQ(FtnAddressText(config.links[0].address), "21:1/100");
  EXPECT_EQ(config.links[0].key[0], 0xaa);
  EXPECT_EQ(fake.standardError.text, "");
}

TEST_F(LeagueFile, EveryFaultIsNamedWithItsKeyAndLineAndTheLeagueIsOff) {
  const std::string good = MemberFile();
  struct Case {
    std::string text;
    const char* said;
  };
  const Case cases[] = {
      {good + "Colour red\r\n", "line 8: unknown key Colour"},
      {"League x\r\nAddress 21:1\r\n", "line 2: cannot read the value of Address"},
      {"Address 0:1/100\r\n", "line 1: cannot read the value of Address"},
      {"Address 21:1/100.70000\r\n", "line 1: cannot read the value of Address"},
      {"Key " + KeyHex('1').substr(1) + "\r\n", "line 1: cannot read the value of Key"},
      {"Key " + KeyHex('g') + "\r\n", "line 1: cannot read the value of Key"},
      {"\r\n\r\nMember 21:1/101 " + KeyHex('1') + "\r\n",
       "line 3: cannot read the value of Member"},
      {"BBS \x1b\x01\r\n", "line 1: cannot read the value of BBS"},
      {"League " + std::string(600, 'x') + "\r\n", "line 1: a line too long"},
      {"League x\r\nBBS y\r\nAddress 21:1/5\r\nOutbound o\r\nInbound i\r\n",
       "no Coordinator line, and no Member lines"},
      {"League x\r\nBBS y\r\nAddress 21:1/5\r\nOutbound o\r\nInbound i\r\nCoordinator 21:1/1\r\n",
       "no Key line"},
      {"BBS y\r\nAddress 21:1/5\r\n", "no League line"},
  };
  for (const Case& c : cases) {
    fake.WriteFile("KULVA.IBB", c.text);
    // Two cases expect the same Address message, so text left from one would let the next pass
    // without a word said.
    fake.standardError.text.clear();
    std::string logBefore = Log();
    LeagueConfig config;
    bool missing = true;
    EXPECT_FALSE(ReadLeagueFile(config, missing)) << c.said;
    EXPECT_FALSE(missing);
    EXPECT_NE(fake.standardError.text.find(std::string("KULVA.IBB: ") + c.said), std::string::npos)
        << fake.standardError.text;
    EXPECT_NE(fake.standardError.text.find("the league is off for this run"), std::string::npos);
    EXPECT_NE(Log().substr(logBefore.size()).find(std::string("[LEAGUE] KULVA.IBB: ") + c.said),
              std::string::npos)
        << c.said;
  }
}

TEST_F(LeagueFile, WithoutTheFileThereIsNoLeagueAndNothingIsSaid) {
  LeagueConfig config;
  bool missing = false;
  EXPECT_FALSE(ReadLeagueFile(config, missing));
  EXPECT_TRUE(missing);
  EXPECT_FALSE(LeagueConfigured());
  EXPECT_EQ(fake.standardError.text, "");
  EXPECT_FALSE(fake.FileExists("KULVA.ERR"));
  // Writing the file turns the answer from false to true within one test, so LeagueConfigured
  // cannot hold on to its first result.
  fake.WriteFile("KULVA.IBB", MemberFile());
  EXPECT_TRUE(LeagueConfigured());
}

}  // namespace
}  // namespace kx::testing
