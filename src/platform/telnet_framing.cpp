// The telnet framing of the caller's keys and of the game's output.
#include "platform/telnet_framing.h"

namespace kx::platform {
namespace {

constexpr unsigned char kSubnegotiationEnd = 240;    // SE
constexpr unsigned char kSubnegotiationBegin = 250;  // SB
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;  // WILL, WONT, DO and DONT are 251 to 254
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

using Stage = TelnetReader::Stage;

// A key of the caller's, unless it is the NUL or line feed that ends his carriage return.
bool TakeKey(TelnetReader& reader, unsigned char byte, unsigned char& key) {
  bool endsReturn = reader.afterCarriageReturn && (byte == 0 || byte == kLineFeed);
  reader.afterCarriageReturn = byte == kCarriageReturn;
  if (endsReturn) return false;
  key = byte;
  return true;
}

// The byte after IAC: a doubled IAC is the key 0xFF, WILL to DONT await their option, SB opens a
// subnegotiation, and every other command (NOP, AYT, IP, GA, a stray SE, ...) is two bytes long.
bool ReadCommand(TelnetReader& reader, unsigned char byte, unsigned char& key) {
  reader.stage = Stage::kKeys;
  if (byte == kTelnetIac) return TakeKey(reader, byte, key);
  if (byte >= kWill && byte <= kDont) reader.stage = Stage::kOption;
  if (byte == kSubnegotiationBegin) reader.stage = Stage::kSubnegotiation;
  return false;
}

}  // namespace

bool ReadTelnetByte(TelnetReader& reader, unsigned char byte, unsigned char& key) {
  switch (reader.stage) {
    case Stage::kKeys:
      if (byte == kTelnetIac) {
        reader.stage = Stage::kCommand;
        return false;
      }
      return TakeKey(reader, byte, key);
    case Stage::kCommand:
      return ReadCommand(reader, byte, key);
    case Stage::kOption:
      reader.stage = Stage::kKeys;
      return false;
    case Stage::kSubnegotiation:
      if (byte == kTelnetIac) reader.stage = Stage::kSubnegotiationIac;
      return false;
    case Stage::kSubnegotiationIac:
      // IAC SE ends it and IAC IAC is a 0xFF of its data; any other command ends a
      // subnegotiation that lost its SE, so the caller's keys after it are not swallowed.
      if (byte == kSubnegotiationEnd) {
        reader.stage = Stage::kKeys;
        return false;
      }
      if (byte == kTelnetIac) {
        reader.stage = Stage::kSubnegotiation;
        return false;
      }
      return ReadCommand(reader, byte, key);
  }
  return false;
}

std::size_t FrameTelnetOutput(const unsigned char* bytes, std::size_t count, bool iacOwed,
                              unsigned char* wire) {
  std::size_t used = 0;
  if (iacOwed) wire[used++] = kTelnetIac;
  for (std::size_t i = 0; i < count; ++i) {
    wire[used++] = bytes[i];
    if (bytes[i] == kTelnetIac) wire[used++] = kTelnetIac;
  }
  return used;
}

TelnetOutputTaken TakeTelnetOutput(const unsigned char* bytes, std::size_t count, bool iacOwed,
                                   std::size_t taken) {
  TelnetOutputTaken result{0, iacOwed};
  if (taken == 0) return result;
  if (iacOwed) {
    result.iacOwed = false;
    --taken;
  }
  while (taken > 0 && result.bytesGone < count) {
    std::size_t framed = bytes[result.bytesGone] == kTelnetIac ? 2 : 1;
    result.iacOwed = taken < framed;
    taken -= taken < framed ? taken : framed;
    ++result.bytesGone;
  }
  return result;
}

}  // namespace kx::platform
