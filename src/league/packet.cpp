// The league packet written and read field by field, and its seal.
#include "league/packet.h"

#include <cstring>

#include "league/league_bytes.h"
#include "platform/mac.h"

namespace kx {
namespace {

// Writes a league packet to bytes and reads it back in the same field order, with a MAC over
// everything before it at the end. WritePacket seals what it writes. ReadPacket checks the form
// alone and does not compare the MAC, so whether the key's holder wrote the packet is a separate
// question for PacketSealedWith. While reading, faults gather in the LeagueReader, whose flag and
// text become the result.
constexpr std::uint8_t kMagic[4] = {'K', 'X', 'L', 'G'};

bool ReadHeader(LeagueReader& in, LeaguePacket& packet) {
  std::uint8_t magic[4], version = 0, kind = 0;
  if (!in.Take(magic, sizeof magic)) return false;
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) return in.Fail("not a league packet");
  if (!in.U8(version)) return false;
  if (version != kPacketVersion) return in.Fail("a version this program does not read");
  if (!in.U8(kind)) return false;
  // Checked before the cast below, so packet.kind holds one of the two named kinds.
  if (kind != static_cast<std::uint8_t>(PacketKind::kStandings) &&
      kind != static_cast<std::uint8_t>(PacketKind::kTable))
    return in.Fail("an unknown kind of packet");
  packet.kind = static_cast<PacketKind>(kind);
  return in.Text(packet.leagueName, sizeof packet.leagueName, "a league name too long") &&
         in.Address(packet.from, "a sender's address out of range") &&
         in.Address(packet.to, "a destination out of range") && in.U32(packet.sequence) &&
         in.Date(packet.date, "a date out of range");
}

}  // namespace

std::vector<std::uint8_t> WritePacket(const LeaguePacket& packet, const std::uint8_t* key,
                                      std::size_t keySize) {
  LeagueWriter out;
  out.Bytes(kMagic, sizeof kMagic);
  out.U8(kPacketVersion);
  out.U8(static_cast<std::uint8_t>(packet.kind));
  out.Text(packet.leagueName, sizeof packet.leagueName);
  out.Address(packet.from);
  out.Address(packet.to);
  out.U32(packet.sequence);
  out.Date(packet.date);
  // BBSes past kPacketBbsMost are left out, and the count written is the clamped one, so it agrees
  // with the entries that follow and fits its 16 bits.
  std::size_t bbses = packet.bbses.size() < kPacketBbsMost ? packet.bbses.size() : kPacketBbsMost;
  out.U16(static_cast<std::uint16_t>(bbses));
  for (std::size_t i = 0; i < bbses; ++i) WriteLeagueBbs(out, packet.bbses[i]);
  std::uint8_t mac[platform::kMacSize];
  // Computed before the MAC is appended, so it covers the bytes from the magic to the last BBS,
  // the same span PacketSealedWith takes.
  platform::HmacSha256(key, keySize, out.bytes.data(), out.bytes.size(), mac);
  out.Bytes(mac, sizeof mac);
  return out.bytes;
}

bool ReadPacket(const std::uint8_t* bytes, std::size_t size, LeaguePacket& packet,
                const char*& fault) {
  // Nothing of an earlier read survives, even when the size check refuses the bytes.
  packet = LeaguePacket{};
  if (size > kPacketSizeMost) {
    fault = "too long for a league packet";
    return false;
  }
  LeagueReader in(bytes, size);
  std::uint16_t count = 0;
  if (ReadHeader(in, packet) && in.Count16(kPacketBbsMost, count, "too many BBSes")) {
    if (packet.kind == PacketKind::kStandings && count != 1)
      in.Fail("standings of other than one BBS");
    packet.bbses.resize(in.ok ? count : 0);
    for (LeagueBbs& bbs : packet.bbses)
      if (!ReadLeagueBbs(in, bbs)) break;
  }
  std::uint8_t mac[platform::kMacSize];
  // Only steps over the MAC, so that Left() then counts what follows it.
  in.Take(mac, sizeof mac);
  if (in.ok && in.Left() != 0) in.Fail("bytes after its MAC");
  fault = in.fault;
  // A fault midway can leave half-read entries, so the list is emptied; header fields already read
  // stay.
  if (!in.ok) packet.bbses.clear();
  return in.ok;
}

bool PacketSealedWith(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* key,
                      std::size_t keySize) {
  // Both sizes are unsigned: without this test a shorter input would wrap `body` to a huge length.
  if (size < platform::kMacSize) return false;
  std::size_t body = size - platform::kMacSize;
  std::uint8_t mac[platform::kMacSize];
  return platform::HmacSha256(key, keySize, bytes, body, mac) &&
         platform::SameMac(mac, bytes + body);
}

}  // namespace kx
