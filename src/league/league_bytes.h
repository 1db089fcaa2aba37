// The league's records as bytes, field by field, little-endian: the writer and the checking
// reader that the packets and the league's store beside the game share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_table.h"

namespace kx {

// The most winners one BBS's record holds.
constexpr int kPacketWinnersMost = 20;

class LeagueWriter {
 public:
  void Bytes(const void* data, std::size_t size);
  void U8(std::uint8_t value) { bytes.push_back(value); }
  void U16(std::uint16_t value);
  void U32(std::uint32_t value);
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  // A text field of `size` bytes: its length (u8, at most size - 1) and its characters.
  void Text(const char* text, std::size_t size);
  // Zone, net, node and point (u16 each).
  void Address(const FtnAddress& address);
  // Year (u16), month, day (u8).
  void Date(const DateStamp& date);

  std::vector<std::uint8_t> bytes;
};

// Reads fields from bytes, checking each. The first failure is kept in `fault` in a few words,
// and every read after it fails too, so a record is read by a chain of reads checked once.
class LeagueReader {
 public:
  LeagueReader(const std::uint8_t* bytes, std::size_t size) : at_(bytes), left_(size) {}

  bool Take(void* data, std::size_t size);
  bool U8(std::uint8_t& value) { return Take(&value, 1); }
  bool U16(std::uint16_t& value);
  bool U32(std::uint32_t& value);
  bool I16(std::int16_t& value);
  // A number of at least 0.
  bool Count32(std::int32_t& value, const char* what);
  // A count of records, no more than `most`.
  bool Count16(int most, std::uint16_t& count, const char* what);
  // A text that fits its field of `size` bytes, through the drop files' name filter (no
  // control characters, DEL or 0x9B).
  bool Text(char* field, std::size_t size, const char* what);
  bool Address(FtnAddress& address, const char* what);
  bool Date(DateStamp& date, const char* what);
  bool Fail(const char* why);
  std::size_t Left() const { return left_; }

  bool ok = true;
  const char* fault = "";

 private:
  const std::uint8_t* at_;
  std::size_t left_;
};

// One member BBS's record: address, name, standings date, sequence, game number, turn, player
// count, players and winners.
void WriteLeagueBbs(LeagueWriter& out, const LeagueBbs& bbs);
bool ReadLeagueBbs(LeagueReader& in, LeagueBbs& bbs);

}  // namespace kx
