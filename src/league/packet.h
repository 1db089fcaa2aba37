// The league's packets: a small versioned format of our own, written field by field,
// little-endian, sealed with an HMAC-SHA256 over all of it under the link's key. A member sends
// its standings to the coordinator; the coordinator sends the league table to each member.
//
//   "KXLG", version (1), kind (1 standings, 2 table)
//   league name, from, to, sequence (u32), date
//   BBS count (u16), then each BBS: address, name, standings date, sequence (u32), game number,
//     turn, player count (i16 each), players (u16 count; name, letter, germs, reserve, squares
//     as i32), winners (u16 count; name, date text, germs as i32)
//   the MAC (32 bytes)
// A text is its length (u8) and its bytes; an address is zone, net, node, point (u16 each); a
// date is year (u16), month, day (u8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_table.h"

namespace kx {

constexpr std::uint8_t kPacketVersion = 1;
// The most a packet may hold, so a file of any length is judged without reading it all.
constexpr int kPacketBbsMost = 500;
constexpr std::size_t kPacketSizeMost = 2u << 20;

enum class PacketKind : std::uint8_t {
  kStandings = 1,  // one member BBS's own standings, for the coordinator
  kTable = 2,      // the league table, for a member
};

struct LeaguePacket {
  PacketKind kind = PacketKind::kStandings;
  char leagueName[kLeagueNameSize] = {};
  FtnAddress from;
  FtnAddress to;
  std::uint32_t sequence = 0;  // grows with every packet of its sender
  DateStamp date{};
  std::vector<LeagueBbs> bbses;  // a standings packet holds one
};

// The packet's bytes, sealed with the key.
std::vector<std::uint8_t> WritePacket(const LeaguePacket& packet, const std::uint8_t* key,
                                      std::size_t keySize);

// Reads every field of the packet in `bytes`, the MAC aside, checking each: its texts through
// the drop files' name filter, its counts and values in range, nothing missing and nothing
// after the MAC. False, with `fault` saying why in a few words, when any field is wrong.
bool ReadPacket(const std::uint8_t* bytes, std::size_t size, LeaguePacket& packet,
                const char*& fault);

// True when the packet's MAC verifies under the key. `size` is the whole packet's, at least
// the MAC's.
bool PacketSealedWith(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* key,
                      std::size_t keySize);

}  // namespace kx
