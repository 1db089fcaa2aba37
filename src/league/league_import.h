// The league packets in the mailer's inbound, checked and applied: every check before anything
// of a packet is applied, and a refused packet moved aside as it came with the reason logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "league/league_file.h"
#include "league/league_store.h"
#include "league/packet.h"

namespace kx {

// Checks the packet in `bytes` for this BBS: its every field, its sender (the coordinator on a
// member, a member on the coordinator), its MAC under that link's key, its league, its
// destination, its kind and its sequence number against the last applied from that sender.
// False, with `why` saying so, when it is refused; nothing is changed either way.
bool CheckPacket(const LeagueConfig& config, const LeagueStore& store, const std::uint8_t* bytes,
                 std::size_t size, LeaguePacket& packet, std::string& why);

// Applies a packet that passed CheckPacket: on the coordinator the member's standings take the
// place of its last, on a member the league table takes the place of the last.
void ApplyPacket(const LeagueConfig& config, LeagueStore& store, const LeaguePacket& packet);

// Takes the league packets of the inbound folder (the files ending in ".klg"; every other file
// there is left alone) in order of their names. Each is checked and, when good, applied to
// `store` and its path added to `applied`, for removal once the store is saved; a refused one
// is moved to bad/ in the game directory unchanged, with a log line saying why.
void ImportInbound(const LeagueConfig& config, LeagueStore& store,
                   std::vector<std::string>& applied);

}  // namespace kx
