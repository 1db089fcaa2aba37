// FTN addresses ("zone:net/node" or "zone:net/node.point") as the league file and the packets
// give them, and the names the BinkleyTerm-style outbound gives a node's files.
#pragma once

#include <cstddef>
#include <string>

namespace kx {

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
};

bool operator==(const FtnAddress& a, const FtnAddress& b);

// Reads a whole address from `text`: zone 1 to 4095, net, node and point 0 to 65535. False,
// with `address` unchanged, for anything else.
bool ParseFtnAddress(const char* text, FtnAddress& address);
// The address as text ("21:1/100", "21:1/100.2").
std::string FtnAddressText(const FtnAddress& address);
// The address as 15 lowercase hexadecimal digits (zone, net, node, point): a part of file
// names that differs for every address.
std::string FtnAddressDigits(const FtnAddress& address);

// Where the outbound keeps a node's files, for an outbound folder `outbound` that is the folder
// of the zone `defaultZone`: the folder ("<outbound>", "<outbound>.015", and a point's
// "<...>/00010064.pnt") and the base of the node's file names ("00010064", a point's "00000002").
struct OutboundPlace {
  std::string folder;
  std::string base;
};
OutboundPlace OutboundPlaceOf(const std::string& outbound, int defaultZone,
                              const FtnAddress& address, char separator);

}  // namespace kx
