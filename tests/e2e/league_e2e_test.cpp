// Three BBSes of one league on this machine, each with its own game directory and its own real
// FTN mailer (binkd) on 127.0.0.1: callers play a day on each, each nightly event runs "/LEAGUE",
// the mailers carry the standings to the coordinator and its table back, and all three store
// the same league table. And a packet that arrives while another node holds the game is applied
// once the game is free, once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "league/league_store.h"
#include "league/outbound.h"
#include "league/packet.h"
#include "platform/linux/files.h"
#include "support/game_files.h"

namespace {

using kx::testing::JoinLines;
using kx::testing::TempGameDirectory;

// Tries three fixed paths in order and returns the first that this process may execute, or nullptr
// when there is none. SetUp turns nullptr into a skipped test, so StartMailer and Poll can put the
// result into a command without checking it.
const char* Binkd() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
    if (access(path, X_OK) == 0) return path;
  return nullptr;
}

// A port of 127.0.0.1 that nothing listens on now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, which asks the kernel to choose an unused one;
  // getsockname then reads back the choice. The socket is closed before returning so that the
  // mailer can bind the same port itself.
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Runs the program in `dir` with `keys` on its standard input, to its end; its exit status.
int RunIn(const std::string& dir, const std::vector<std::string>& command,
          const std::string& keys = "", pid_t* started = nullptr) {
  // The keys go through a file rather than a pipe, so the program meets end of file right after
  // the last key. With no keys the file is empty and the first read already finds the end.
  std::string keysPath = dir + "/.keys";
  FILE* file = std::fopen(keysPath.c_str(), "wb");
  std::fwrite(keys.data(), 1, keys.size(), file);
  std::fclose(file);
  pid_t pid = fork();
  if (pid == 0) {
    // The child changes directory first, so that the relative names below, and those in the
    // program's own configuration, resolve inside `dir`. _exit leaves without flushing stdio
    // buffers or running exit handlers copied from the test process.
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open(".keys", O_RDONLY);
    // O_APPEND keeps the output of earlier runs in the same directory, so a failure message that
    // prints .err shows all of them in order.
    int out = open(".out", O_WRONLY | O_CREAT | O_APPEND, 0644);
    int err = open(".err", O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execv wants an array of non-const pointers ended by a null one. The pointers refer to the
    // strings in `command`, which stay alive in the child until the exec replaces it. There is no
    // PATH search, so the first part must be a path.
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With `started` given, the 0 returned is no exit status: the program is still running, and the
  // caller now owns the pid and has to wait for it.
  if (started != nullptr) {
    *started = pid;
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, which cannot be mistaken for an exit status, as those
  // run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as empty, which lets failure messages include a log that
  // may not have been written.
  if (file == nullptr) return "";
  std::string bytes;
  char piece[4096];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) bytes.append(piece, got);
  std::fclose(file);
  return bytes;
}

// The first square of the stored game that is no wall and has no owner.
std::pair<int, int> FreeSquare(const std::string& game) {
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 41; ++col) {
      // Squares are 4 bytes each, row by row with 41 to a row, after 20 leading bytes. Row 2,
      // column 10 is square 92 and starts at byte 20 + 92 * 4 = 388. The whole board ends at byte
      // 2480, so `game` must be at least that long.
      std::size_t at = 20 + static_cast<std::size_t>(row * 41 + col) * 4;
      int flags = static_cast<unsigned char>(game[at]) | static_cast<unsigned char>(game[at + 1])
                                                             << 8;
      // The owner is a signed word, low byte first. The bytes FF FF make 65535, and only the cast
      // to 16 bits turns that into the -1 tested below.
      int owner = static_cast<std::int16_t>(static_cast<unsigned char>(game[at + 2]) |
                                            static_cast<unsigned char>(game[at + 3]) << 8);
      if (!(flags & 0x04) && owner == -1) return {row, col};
    }
  // A full board gives a negative row, which PlayADay checks before it types anything.
  return {-1, -1};
}

// One system of the league: its identity, its game directory and its mailer process. The fixture
// tells the coordinator from the members by object address, so these are passed by pointer or
// reference and not copied.
struct Bbs {
  Bbs(const char* a, const char* n, char k) : address(a), name(n), keyDigit(k) {}
  const char* address;
  const char* name;
  char keyDigit;  // the link's key, 64 of this digit; the coordinator's is unused
  int port = 0;
  TempGameDirectory game;
  // Stays -1 until StartMailer fills it in. TearDown must pass over that value, because kill with
  // pid -1 signals every process the user is allowed to signal.
  pid_t mailer = -1;

  std::string Dir() const { return game.Path(); }
};

class League : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, but TearDown still runs and finds no mailer
    // to end.
    if (Binkd() == nullptr) GTEST_SKIP() << "binkd is not installed";
    for (Bbs* bbs : {&coordinator, &first, &second}) {
      bbs->port = FreePort();
      for (const char* folder : {"in", "out", "unsecure", "partial", "KULVALG"})
        std::filesystem::create_directories(bbs->Dir() + "/" + folder);
      bbs->game.Write("KULVA.CFG", kx::testing::ConfigFileText({.bbsName = bbs->name}));
    }
    // This needs a second loop: each mailer configuration names the ports of its peers, and those
    // are 0 until the first loop has gone through all three.
    for (Bbs* bbs : {&coordinator, &first, &second}) WriteMailerAndLeague(*bbs);
  }
  void TearDown() override {
    for (Bbs* bbs : {&coordinator, &first, &second}) {
      if (bbs->mailer <= 0) continue;
      kill(bbs->mailer, SIGTERM);
      // Waiting reaps the mailer and makes sure it has ended before the fixture's game directories
      // are destroyed.
      waitpid(bbs->mailer, nullptr, 0);
    }
  }

  // Only the digit differs between links: '1' gives a key of 64 ones and the password "pw-1".
  std::string Key(const Bbs& bbs) { return std::string(64, bbs.keyDigit); }
  std::string Password(const Bbs& bbs) { return std::string("pw-") + bbs.keyDigit; }
  std::string Node(const Bbs& peer, const std::string& password) {
    return "node " + std::string(peer.address) + "@fidonet 127.0.0.1:" + std::to_string(peer.port) +
           " " + password;
  }

  // Writes the mailer's binkd.cfg and the door's KULVA.IBB with the same in and out folders. That
  // sharing is the whole connection between the two programs: what the door queues the mailer
  // sends, and what the mailer receives the door reads.
  void WriteMailerAndLeague(Bbs& bbs) {
    std::string dir = bbs.Dir();
    bool coordinates = &bbs == &coordinator;
    // The 21 is the domain's default zone. All three addresses are in zone 21, so binkd uses the
    // out folder itself, the one the league file names as Outbound.
    std::vector<std::string> mailer = {"domain fidonet " + dir + "/out 21",
                                       "address " + std::string(bbs.address) + "@fidonet",
                                       "sysname \"" + std::string(bbs.name) + "\"",
                                       "sysop \"Sysop Sam\"",
                                       "location \"Here\"",
                                       "nodeinfo 115200,TCP,BINKP",
                                       "iport " + std::to_string(bbs.port),
                                       "inbound " + dir + "/in",
                                       "inbound-nonsecure " + dir + "/unsecure",
                                       "temp-inbound " + dir + "/partial",
                                       "log " + dir + "/binkd.log",
                                       "loglevel 4"};
    std::vector<std::string> league = {"League Spore League", "BBS " + std::string(bbs.name),
                                       "Address " + std::string(bbs.address),
                                       "Outbound " + dir + "/out", "Inbound " + dir + "/in"};
    if (coordinates) {
      for (Bbs* member : {&first, &second}) {
        mailer.push_back(Node(*member, Password(*member)));
        league.push_back("Member " + std::string(member->address) + " " + Key(*member) + " " +
                         member->name);
      }
    } else {
      // The password is made from the member's own digit, not the coordinator's, because the
      // coordinator lists this member with the same one. Both ends of a link must agree.
      mailer.push_back(Node(coordinator, Password(bbs)));
      league.push_back("Coordinator " + std::string(coordinator.address));
      league.push_back("Key " + Key(bbs));
    }
    bbs.game.Write("binkd.cfg", JoinLines(mailer, "\n"));
    bbs.game.Write("KULVA.IBB", JoinLines(league));
  }

  void StartMailer(Bbs& bbs) {
    // Handing over &bbs.mailer makes RunIn return at once and leaves the pid where TearDown looks
    // for it.
    RunIn(bbs.Dir(), {Binkd(), "-s", bbs.Dir() + "/binkd.cfg"}, "", &bbs.mailer);
  }
  // One session with the node `peer`, the client ending once it is done.
  void Poll(const Bbs& bbs, const Bbs& peer) {
    // The peer's mailer must already be listening. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    ASSERT_EQ(RunIn(bbs.Dir(), {Binkd(), "-p", "-P", peer.address, bbs.Dir() + "/binkd.cfg"}), 0);
  }
  int Door(const Bbs& bbs, const std::vector<std::string>& switches, const std::string& keys = "") {
    std::vector<std::string> command = {KX_BINARY};
    command.insert(command.end(), switches.begin(), switches.end());
    return RunIn(bbs.Dir(), command, keys);
  }
  // The sysop plays the day: he puts germs on the first free square and quits.
  void PlayADay(const Bbs& bbs) {
    // This run comes first so that there is a KULVA.DAT to search for a free square.
    ASSERT_EQ(Door(bbs, {"/REPORT", "/UPDATE"}), 0);
    auto [row, col] = FreeSquare(ReadAll(bbs.Dir() + "/KULVA.DAT"));
    ASSERT_GE(row, 0);
    char keys[64];
    // The first space passes the title and "d" starts a deposit, with row and column each ended by
    // Enter. For row 2, column 10 the keys begin " d2\r10\r".
    std::snprintf(keys, sizeof keys, " d%d\r%d\rQyQy ", row, col);
    ASSERT_EQ(Door(bbs, {"/SYSOP"}, keys), 0);
    ASSERT_EQ(Door(bbs, {"/REPORT", "/UPDATE"}), 0);
  }
  kx::LeagueTable StoredTable(const Bbs& bbs) {
    std::string bytes = ReadAll(bbs.Dir() + "/KULVALG.DAT");
    kx::LeagueStore store;
    // EXPECT is used because googletest's ASSERT macros can only return from functions that return
    // void.
    EXPECT_TRUE(kx::DecodeLeagueStore(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size(), store))
        << bbs.name;
    return store.table;
  }
  // Waits up to ten seconds for the mailer of `bbs` to listen.
  void AwaitMailer(const Bbs& bbs) {
    for (int tries = 0; tries < 100; ++tries) {
      // Each try takes a new socket, since one whose connect has failed cannot be relied on for
      // another attempt. A hundred tries 100 ms apart make the ten seconds.
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(bbs.port));
      bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(s);
      if (up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << bbs.name << "'s mailer does not listen";
  }

  Bbs coordinator{"21:1/100", "The Petri Dish", '0'};
  Bbs first{"21:1/101", "Agar Alley", '1'};
  Bbs second{"21:1/102", "Culture Club", '2'};
};

TEST_F(League, ThreeBbsesExchangeStandingsThroughTheirMailersAndStoreTheSameTable) {
  // All three mailers listen before anyone polls, since each of them is called at some point
  // below.
  for (Bbs* bbs : {&coordinator, &first, &second}) {
    StartMailer(*bbs);
    AwaitMailer(*bbs);
  }
  for (Bbs* bbs : {&coordinator, &first, &second}) {
    PlayADay(*bbs);
    ASSERT_EQ(Door(*bbs, {"/LEAGUE"}), 0) << ReadAll(bbs->Dir() + "/.err");
  }
  // The members call the coordinator: their standings go over.
  Poll(first, coordinator);
  Poll(second, coordinator);
  // The coordinator's first "/LEAGUE" ran before any mail had come. This second run takes in the
  // members' standings and builds the table that the rest of the test compares against.
  ASSERT_EQ(Door(coordinator, {"/LEAGUE"}), 0);
  kx::LeagueTable table = StoredTable(coordinator);
  // ASSERT stops the test here on a wrong count, so the indexing below stays in range. The
  // expected order is the coordinator, then the members as its league file lists them.
  ASSERT_EQ(table.bbses.size(), 3u) << ReadAll(coordinator.Dir() + "/KULVA.ERR");
  EXPECT_STREQ(table.bbses[0].name, "The Petri Dish");
  EXPECT_STREQ(table.bbses[1].name, "Agar Alley");
  EXPECT_STREQ(table.bbses[2].name, "Culture Club");
  for (const kx::LeagueBbs& bbs : table.bbses) {
    // Only the sysop has played on each system, so there is one player, and his deposit must show
    // as germs.
    ASSERT_EQ(bbs.players.size(), 1u) << bbs.name;
    EXPECT_GT(bbs.players[0].germs, 0) << bbs.name;
  }
  // The coordinator calls its members: the table comes back to each.
  Poll(coordinator, first);
  Poll(coordinator, second);
  for (Bbs* member : {&first, &second}) {
    ASSERT_EQ(Door(*member, {"/LEAGUE"}), 0);
    // Comparing the encoded bytes covers every field the encoding holds, without naming them one
    // by one.
    EXPECT_EQ(kx::EncodeLeagueTable(StoredTable(*member)), kx::EncodeLeagueTable(table))
        << member->name << ": " << ReadAll(member->Dir() + "/KULVA.ERR");
    // Refused packets are moved to bad/, so its absence shows that this member refused none.
    EXPECT_FALSE(std::filesystem::exists(member->Dir() + "/bad")) << member->name;
    // The callers of every BBS read the same league table.
    for (const char* bulletin : {"/KULVALG.BBS", "/KULVALG.SCR"})
      EXPECT_EQ(ReadAll(member->Dir() + bulletin), ReadAll(coordinator.Dir() + bulletin))
          << member->name << bulletin;
  }
  EXPECT_FALSE(std::filesystem::exists(coordinator.Dir() + "/bad"));
  EXPECT_NE(ReadAll(coordinator.Dir() + "/KULVALG.BBS").find("Culture Club"), std::string::npos);
  // The mailer sent the first packet it was given and deleted it, as "^" asks.
  std::string sent = kx::PacketFileName({21, 1, 101, 0}, {21, 1, 100, 0}, 1);
  EXPECT_FALSE(std::filesystem::exists(first.Dir() + "/KULVALG/" + sent));
  // Packet 2 comes from the member's second "/LEAGUE" run, after its last mail session, so it is
  // still waiting to be sent.
  EXPECT_TRUE(std::filesystem::exists(first.Dir() + "/KULVALG/" +
                                      kx::PacketFileName({21, 1, 101, 0}, {21, 1, 100, 0}, 2)));
}

// A packet comes while another node holds the game: "/LEAGUE" waits for the game, then applies
// it once; the same packet delivered again is refused as a replay and moved to bad/.
TEST(LeagueLock, APacketArrivingWhileTheGameIsHeldIsAppliedOnceTheGameIsFree) {
  TempGameDirectory game;
  std::filesystem::create_directories(game.Path() + "/in");
  std::filesystem::create_directories(game.Path() + "/out");
  game.Write("KULVA.CFG", kx::testing::ConfigFileText({}));
  // The folders are relative here, which works because RunIn starts the program inside the game
  // directory. No mailer takes part: the test drops the packet into the inbound folder itself.
  game.Write("KULVA.IBB", JoinLines({"League Spore League", "BBS The Petri Dish",
                                     "Address 21:1/100", "Outbound out", "Inbound in",
                                     "Member 21:1/101 " + std::string(64, '1') + " Agar Alley"}));
  kx::platform::LinuxFileSystem otherNode;
  std::string lock = game.Path() + "/KULVA.LCK";
  // The lock is taken before the program starts, so that the program is sure to find the game
  // held.
  ASSERT_EQ(otherNode.TryLock(lock.c_str()), kx::platform::LockResult::kTaken);
  pid_t pid = -1;
  // Run in the background, because the program cannot finish until this test releases the lock
  // further down.
  RunIn(game.Path(), {KX_BINARY, "/LEAGUE"}, "", &pid);
  kx::LeaguePacket packet;
  packet.kind = kx::PacketKind::kStandings;
  std::snprintf(packet.leagueName, sizeof packet.leagueName, "Spore League");
  packet.from = {21, 1, 101, 0};
  packet.to = {21, 1, 100, 0};
  packet.sequence = 1;
  packet.date = {1991, 7, 3};
  kx::LeagueBbs bbs{};
  std::snprintf(bbs.address, sizeof bbs.address, "21:1/101");
  bbs.standingsDate = packet.date;
  bbs.gameNumber = 1;
  packet.bbses = {bbs};
  // The same key as in the Member line above: 64 hex digits '1' are 32 bytes of 0x11.
  std::vector<std::uint8_t> key(32, 0x11);
  std::vector<std::uint8_t> bytes = kx::WritePacket(packet, key.data(), key.size());
  // Gives the program time to start and reach the held lock, so that the packet arrives during its
  // wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  game.Write("in/late.klg", std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(game.Exists("KULVALG.DAT"));  // nothing done while the game is held
  otherNode.Unlock(lock.c_str());
  int status = 0;
  waitpid(pid, &status, 0);
  // The wait status is checked for a normal end, so a program killed by a signal fails here rather
  // than in the file checks.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(game.Exists("in/late.klg"));
  std::string stored = game.Read("KULVALG.DAT");
  kx::LeagueStore store;
  ASSERT_TRUE(kx::DecodeLeagueStore(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                    stored.size(), store));
  ASSERT_EQ(store.table.bbses.size(), 1u);
  EXPECT_STREQ(store.table.bbses[0].name, "Agar Alley");

  // The same bytes under a new file name, so the refusal has to come from what the packet says and
  // not from what it is called.
  game.Write("in/again.klg", std::string(bytes.begin(), bytes.end()));
  // A refused packet is no failure of the run: the exit status is still 0.
  ASSERT_EQ(RunIn(game.Path(), {KX_BINARY, "/LEAGUE"}), 0);
  EXPECT_TRUE(game.Exists("bad/again.klg"));
  stored = game.Read("KULVALG.DAT");
  ASSERT_TRUE(kx::DecodeLeagueStore(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                    stored.size(), store));
  EXPECT_EQ(store.table.bbses.size(), 1u);
  // Still one entry at sequence 1, so the replay left the stored standings as they were.
  EXPECT_EQ(store.table.bbses[0].sequence, 1u);
}

}  // namespace
