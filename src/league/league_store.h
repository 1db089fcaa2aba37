// The league's own file beside the game, KULVALG.DAT: the league table the last "/LEAGUE"
// stored, the last sequence number applied from each sender, and the last this BBS gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "league/league_table.h"

namespace kx {

constexpr const char* kLeagueStoreFile = "KULVALG.DAT";
constexpr const char* kLeagueStoreCopy = "KULVALG.TMP";

struct LeagueSenderSeen {
  char address[kFtnAddressSize];
  std::uint32_t sequence;  // the last applied from that sender
};

struct LeagueStore {
  LeagueTable table{};
  std::uint32_t ownSequence = 0;  // the last this BBS gave one of its packets
  std::vector<LeagueSenderSeen> seen;
};

// The store as bytes ("KXLS", version, own sequence, the senders seen, the table) and back.
std::vector<std::uint8_t> EncodeLeagueStore(const LeagueStore& store);
bool DecodeLeagueStore(const std::uint8_t* bytes, std::size_t size, LeagueStore& store);
// The table alone as bytes, as the store holds it: two tables are the same when these are.
std::vector<std::uint8_t> EncodeLeagueTable(const LeagueTable& table);

// Reads the store; a store that is not there yet is an empty one. False when it is there but
// cannot be read or is damaged.
bool ReadLeagueStore(LeagueStore& store);
// Writes the store whole through a copy, flushed, renamed into place and the directory
// flushed, as the game is saved. False when any step failed; the stored one is then as it was.
bool SaveLeagueStore(const LeagueStore& store);

// The last sequence applied from the sender at `address` (0 for none), and a new one noted.
std::uint32_t LastSequenceFrom(const LeagueStore& store, const char* address);
void NoteSequenceFrom(LeagueStore& store, const char* address, std::uint32_t sequence);

}  // namespace kx
