// The league file KULVA.IBB: which league this BBS plays in, its address and its mailer's
// folders, and the links: on a member the coordinator and its key, on the coordinator a line per
// member BBS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_table.h"

namespace kx {

constexpr const char* kLeagueFile = "KULVA.IBB";
constexpr std::size_t kLinkKeySize = 32;

struct LeagueLink {
  FtnAddress address;
  std::uint8_t key[kLinkKeySize];
  char name[kLeagueBbsNameSize];  // empty on a member's link to its coordinator
};

struct LeagueConfig {
  char leagueName[kLeagueNameSize];
  char bbsName[kLeagueBbsNameSize];
  FtnAddress address;
  std::string outbound;  // without a separator at its end
  std::string inbound;
  bool coordinator = false;       // true when the file names members
  std::vector<LeagueLink> links;  // a member's one link to its coordinator, or the members
};

// Reads KULVA.IBB from the game directory. False when there is none (`missing` set) or when it
// cannot be read: then an unknown key, a value that cannot be read or a key that is lacking has
// been named on standard error and in the log, with its line number where it has one, and the
// league is off for this run.
bool ReadLeagueFile(LeagueConfig& config, bool& missing);

// The link of the BBS at `address`, or nullptr when it has none.
const LeagueLink* FindLink(const LeagueConfig& config, const FtnAddress& address);

}  // namespace kx
