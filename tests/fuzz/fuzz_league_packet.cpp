// Fuzz target of the league packet reader: any bytes as a packet from the mailer's inbound. The
// read never overruns, a packet it takes has every text terminated within its field and free of
// the bytes the drop files' filter keeps out, and writing it again and reading that back gives
// the same packet.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "league/packet.h"

using namespace kx::fuzzing;

namespace {

bool Clean(const char* text, std::size_t size) {
  if (!Terminated(text, size)) return false;
  for (const char* at = text; *at != '\0'; ++at) {
    unsigned char ch = static_cast<unsigned char>(*at);
    if (ch < 0x20 || ch == 0x7F || ch == 0x9B) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::LeaguePacket packet;
  const char* fault = nullptr;
  if (!kx::ReadPacket(data, size, packet, fault)) {
    Require(fault != nullptr && fault[0] != '\0' && packet.bbses.empty());
    return 0;
  }
  Require(Clean(packet.leagueName, sizeof packet.leagueName));
  for (const kx::LeagueBbs& bbs : packet.bbses) {
    Require(Clean(bbs.name, sizeof bbs.name) && Clean(bbs.address, sizeof bbs.address));
    for (const kx::LeaguePlayer& player : bbs.players)
      Require(Clean(player.name, sizeof player.name) && player.germs >= 0);
    for (const kx::LeagueWinner& winner : bbs.winners)
      Require(Clean(winner.name, sizeof winner.name) && Clean(winner.date, sizeof winner.date));
  }
  const std::uint8_t key[32] = {7};
  std::vector<std::uint8_t> again = kx::WritePacket(packet, key, sizeof key);
  Require(kx::PacketSealedWith(again.data(), again.size(), key, sizeof key));
  kx::LeaguePacket reread;
  Require(kx::ReadPacket(again.data(), again.size(), reread, fault));
  Require(kx::WritePacket(reread, key, sizeof key) == again);
  return 0;
}
