// "/LEAGUE", the nightly event's league step: the inbound's packets imported, this BBS's
// packets written and handed to the mailer, the table stored and the league bulletins written.
#pragma once

#include <cstdint>
#include <vector>

#include "league/league_file.h"
#include "league/league_store.h"
#include "league/packet.h"

namespace kx {

// The packets this BBS sends after its import, each with its destination, given the next
// sequence numbers of `store`: on a member its standings for the coordinator; on the
// coordinator the league table (its own standings first, when `own` is given, then the
// members' latest, in the order of its Member lines) for each member, the table also stored.
std::vector<LeaguePacket> PacketsToSend(const LeagueConfig& config, LeagueStore& store,
                                        const LeagueBbs* own, const DateStamp& today);

// Runs "/LEAGUE" in the game directory and ends the run. Without KULVA.IBB it says so on
// standard error and changes nothing.
[[noreturn]] void RunLeagueAndEnd();

}  // namespace kx
