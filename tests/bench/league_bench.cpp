// The cost of the coordinator's "/LEAGUE" with 1, 20 and 200 member BBSes: the real program in
// a game directory with a game of its own, each member's fresh standings (ten players, three
// winners) waiting in the inbound; it checks and merges them and writes one table packet for
// each member. Reported beside the time: the bytes of one member's standings packet and of one
// table packet.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "league/packet.h"
#include "support/game_files.h"

namespace kx {
namespace {

// Takes 64 digits from the repeating run 0 to f, starting at the member number modulo 16: member 1
// gets 123456789abcdef0 four times over. Members 16 apart therefore share a key.
std::string KeyHex(int member) {
  char hex[65];
  for (int i = 0; i < 64; ++i) hex[i] = "0123456789abcdef"[(member + i) % 16];
  hex[64] = '\0';
  return hex;
}

// Turns each pair of KeyHex digits into one byte, 32 in all, so member 1's key begins 0x12, 0x34.
// Deriving it from KeyHex keeps the packet's key equal to the one listed in the league file.
std::vector<std::uint8_t> KeyBytes(int member) {
  std::string hex = KeyHex(member);
  std::vector<std::uint8_t> key;
  for (int i = 0; i < 64; i += 2)
    key.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return key;
}

LeaguePacket Standings(int member, std::uint32_t sequence) {
  LeaguePacket packet;
  packet.kind = PacketKind::kStandings;
  std::snprintf(packet.leagueName, sizeof packet.leagueName, "Spore League");
  packet.from = {21, 2, member, 0};
  packet.to = {21, 1, 100, 0};
  packet.sequence = sequence;
  packet.date = {1991, 7, 3};
  LeagueBbs bbs{};
  std::snprintf(bbs.address, sizeof bbs.address, "21:2/%d", member);
  std::snprintf(bbs.name, sizeof bbs.name, "Member BBS number %d", member);
  bbs.standingsDate = packet.date;
  bbs.gameNumber = 3;
  bbs.turn = 17;
  bbs.playerCount = 10;
  for (int p = 0; p < 10; ++p) {
    LeaguePlayer player{};
    std::snprintf(player.name, sizeof player.name, "Player %d of BBS %d", p, member);
    player.letter = PlayerLetter(p);
    // The product is taken modulo 400 before 100 is added, so germs stay within 100 to 499: player
    // 9 of member 200 gets 1800 % 400 + 100 = 300.
    player.germs = 100 + p * member % 400;
    player.reserve = 40;
    player.squares = 9 + p;
    bbs.players.push_back(player);
  }
  for (int w = 0; w < 3; ++w) {
    LeagueWinner winner{};
    std::snprintf(winner.name, sizeof winner.name, "Winner %d", w);
    std::snprintf(winner.date, sizeof winner.date, "0%d-Jun-1991", w + 1);
    winner.germs = 300;
    bbs.winners.push_back(winner);
  }
  packet.bbses = {bbs};
  return packet;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Runs the program in a child process, so the change of directory and the silenced output never
// touch the benchmark itself. It blocks until the child ends and returns the raw wait status, not
// the plain exit code.
int RunDoor(const std::string& dir, const char* a, const char* b = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    // When b is null it ends the argument list itself, so a single option needs no separate call.
    execl(KX_BINARY, KX_BINARY, a, b, static_cast<char*>(nullptr));
    // Reached only if execl failed; without it the child would carry on as a second copy of the
    // benchmark.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

void BM_CoordinatorLeague(benchmark::State& state) {
  int members = static_cast<int>(state.range(0));
  testing::TempGameDirectory game;
  const std::string dir = game.Path();
  std::filesystem::create_directories(dir + "/in");
  std::filesystem::create_directories(dir + "/out");
  game.Write("KULVA.CFG", testing::ConfigFileText({}));
  std::string league =
      "League Spore League\r\nBBS The Petri Dish\r\nAddress 21:1/100\r\n"
      "Outbound out\r\nInbound in\r\n";
  // The address must agree with the one Standings puts in the packet: member 5 is 21:2/5 in both.
  for (int m = 1; m <= members; ++m)
    league += "Member 21:2/" + std::to_string(m) + " " + KeyHex(m) + " Member " +
              std::to_string(m) + "\r\n";
  game.Write("KULVA.IBB", league);
  RunDoor(dir, "/REPORT", "/UPDATE");
  std::uint32_t sequence = 0;
  std::size_t standingsBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Starts at 1 and rises each round, so a member never sends the same sequence number twice.
    ++sequence;
    // Clearing both directories keeps one round's output out of the next; the inbound files are
    // simply rewritten under the same names.
    std::filesystem::remove_all(dir + "/out");
    std::filesystem::remove_all(dir + "/KULVALG");
    std::filesystem::create_directories(dir + "/out");
    for (int m = 1; m <= members; ++m) {
      std::vector<std::uint8_t> key = KeyBytes(m);
      std::vector<std::uint8_t> bytes = WritePacket(Standings(m, sequence), key.data(), key.size());
      standingsBytes = bytes.size();
      WriteFile(dir + "/in/m" + std::to_string(m) + ".klg", bytes);
    }
    state.ResumeTiming();
    RunDoor(dir, "/LEAGUE");
  }
  std::size_t tableBytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/KULVALG"))
    if (entry.is_regular_file()) tableBytes = entry.file_size();
  state.counters["standings_bytes"] = static_cast<double>(standingsBytes);
  state.counters["table_bytes"] = static_cast<double>(tableBytes);
  // Nothing removes this entry between rounds, so one left by any round still reports 1.
  state.counters["bad"] = std::filesystem::exists(dir + "/bad") ? 1 : 0;
}
BENCHMARK(BM_CoordinatorLeague)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
