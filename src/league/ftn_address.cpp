// FTN addresses read and written, and the outbound's names for a node's files.
#include "league/ftn_address.h"

#include <cstdio>

namespace kx {
namespace {

// Reads decimal digits at `text` up to `most`, advancing it; false when there is none or the
// number is above `most`.
bool ReadPart(const char*& text, int most, int& value) {
  if (*text < '0' || *text > '9') return false;
  long number = 0;
  while (*text >= '0' && *text <= '9') {
    number = number * 10 + (*text++ - '0');
    // Checking after each digit keeps `number` from overflowing on a long run: with 65535 allowed,
    // "70000" grows to 7000, then 70000, and stops there.
    if (number > most) return false;
  }
  value = static_cast<int>(number);
  return true;
}

}  // namespace

bool operator==(const FtnAddress& a, const FtnAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

bool ParseFtnAddress(const char* text, FtnAddress& address) {
  // Parsing fills a local, so a failure halfway leaves the caller's address as it was.
  FtnAddress read;
  if (!ReadPart(text, 4095, read.zone) || read.zone == 0 || *text++ != ':') return false;
  if (!ReadPart(text, 65535, read.net) || *text++ != '/') return false;
  if (!ReadPart(text, 65535, read.node)) return false;
  // The dot is stepped over before the digits are read, so "21:1/100." fails for want of a digit,
  // while no dot at all leaves the point at 0.
  if (*text == '.' && !ReadPart(++text, 65535, read.point)) return false;
  if (*text != '\0') return false;
  address = read;
  return true;
}

std::string FtnAddressText(const FtnAddress& address) {
  char text[40];
  if (address.point != 0) {
    std::snprintf(text, sizeof text, "%d:%d/%d.%d", address.zone, address.net, address.node,
                  address.point);
  } else {
    std::snprintf(text, sizeof text, "%d:%d/%d", address.zone, address.net, address.node);
  }
  return text;
}

std::string FtnAddressDigits(const FtnAddress& address) {
  char text[24];
  // Fixed widths (3 + 4 + 4 + 4) keep the parts apart without separators: 21:1/100.2 gives
  // "015000100640002". The masks hold each part to its width.
  std::snprintf(text, sizeof text, "%03x%04x%04x%04x", address.zone & 0xFFF, address.net & 0xFFFF,
                address.node & 0xFFFF, address.point & 0xFFFF);
  return text;
}

OutboundPlace OutboundPlaceOf(const std::string& outbound, int defaultZone,
                              const FtnAddress& address, char separator) {
  char part[24];
  OutboundPlace place;
  place.folder = outbound;
  // Only a foreign zone adds a suffix: zone 21 gives ".015".
  if (address.zone != defaultZone) {
    std::snprintf(part, sizeof part, ".%03x", address.zone & 0xFFF);
    place.folder += part;
  }
  std::snprintf(part, sizeof part, "%04x%04x", address.net & 0xFFFF, address.node & 0xFFFF);
  place.base = part;
  if (address.point != 0) {
    place.folder += separator;
    // `base` still holds the node's digits here; the folder must take them before the point's
    // number replaces them.
    place.folder += place.base + ".pnt";
    std::snprintf(part, sizeof part, "%08x", address.point & 0xFFFF);
    place.base = part;
  }
  return place;
}

}  // namespace kx
