// The league's fields written and read; the reader never trusts a count or a length before
// checking it against what is left and what its field holds.
#include "league/league_bytes.h"

#include <cstdio>
#include <cstring>

#include "session/line_reader.h"

namespace kx {

void LeagueWriter::Bytes(const void* data, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), at, at + size);
}

void LeagueWriter::U16(std::uint16_t value) {
  // Low byte first: 0x1234 is stored as 34 12.
  U8(static_cast<std::uint8_t>(value));
  U8(static_cast<std::uint8_t>(value >> 8));
}

void LeagueWriter::U32(std::uint32_t value) {
  U16(static_cast<std::uint16_t>(value));
  U16(static_cast<std::uint16_t>(value >> 16));
}

void LeagueWriter::Text(const char* text, std::size_t size) {
  // The search for the end stops at size - 1, so a field filled without a terminator is not read
  // past its end. `size` must be at least 1, and at most 256 for the length to fit its byte.
  std::size_t length = strnlen(text, size - 1);
  U8(static_cast<std::uint8_t>(length));
  Bytes(text, length);
}

void LeagueWriter::Address(const FtnAddress& address) {
  U16(static_cast<std::uint16_t>(address.zone));
  U16(static_cast<std::uint16_t>(address.net));
  U16(static_cast<std::uint16_t>(address.node));
  U16(static_cast<std::uint16_t>(address.point));
}

void LeagueWriter::Date(const DateStamp& date) {
  // Written part by part, month before day, so the bytes do not depend on how DateStamp lays out
  // its members.
  U16(static_cast<std::uint16_t>(date.year));
  U8(date.month);
  U8(date.day);
}

bool LeagueReader::Take(void* data, std::size_t size) {
  // Every read ends up here, so this one test bounds them all. A failed take consumes nothing, and
  // once `ok` is false even a read that would fit is refused.
  if (!ok || size > left_) return Fail("cut short");
  // An empty read may come with a null pointer, which memcpy must not be given even for no bytes.
  if (size > 0) std::memcpy(data, at_, size);
  at_ += size;
  left_ -= size;
  return true;
}

bool LeagueReader::U16(std::uint16_t& value) {
  std::uint8_t part[2];
  if (!Take(part, 2)) return false;
  value = static_cast<std::uint16_t>(part[0] | part[1] << 8);
  return true;
}

bool LeagueReader::U32(std::uint32_t& value) {
  std::uint16_t low = 0, high = 0;
  if (!U16(low) || !U16(high)) return false;
  // `high` is widened to unsigned before the shift; as a promoted int, a value from 0x8000 up
  // would be shifted into the sign bit.
  value = low | static_cast<std::uint32_t>(high) << 16;
  return true;
}

bool LeagueReader::I16(std::int16_t& value) {
  std::uint16_t raw = 0;
  if (!U16(raw)) return false;
  value = static_cast<std::int16_t>(raw);
  return true;
}

bool LeagueReader::Count32(std::int32_t& value, const char* what) {
  std::uint32_t raw = 0;
  if (!U32(raw)) return false;
  // The value is stored before it is judged: FF FF FF FF becomes -1 and is refused, yet stays in
  // `value`. Callers may use it only after true.
  value = static_cast<std::int32_t>(raw);
  return value >= 0 || Fail(what);
}

bool LeagueReader::Count16(int most, std::uint16_t& count, const char* what) {
  // `most` is tested only once the count has been read, so a short input keeps its own fault
  // rather than `what`.
  return U16(count) && (count <= most || Fail(what));
}

bool LeagueReader::Text(char* field, std::size_t size, const char* what) {
  std::uint8_t length = 0;
  if (!U8(length)) return false;
  // A length equal to `size` is refused too, since the terminator needs a place: a 32-byte field
  // takes 31 characters at most.
  if (length >= size) return Fail(what);
  char piece[kLinePiece] = {};
  if (!Take(piece, length)) return false;
  // The newline ends the piece as a line would end, and the zeroes it was filled with terminate
  // it. `piece` therefore needs room for the longest length plus two.
  piece[length] = '\n';
  CopyNameLine(field, size, piece);
  return true;
}

bool LeagueReader::Address(FtnAddress& address, const char* what) {
  std::uint16_t parts[4];
  for (std::uint16_t& part : parts)
    if (!U16(part)) return false;
  // Only the zone needs a test: the other parts may be 0 to 65535, which is all a u16 can hold.
  // These are the limits ParseFtnAddress sets.
  if (parts[0] == 0 || parts[0] > 4095) return Fail(what);
  address = FtnAddress{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

bool LeagueReader::Date(DateStamp& date, const char* what) {
  std::uint16_t year = 0;
  if (!U16(year) || !U8(date.month) || !U8(date.day)) return false;
  date.year = static_cast<std::int16_t>(year);
  // The unsigned year is tested, so one above 32767 cannot pass as a negative number. `date` is
  // already filled when this fails.
  if (year < 1980 || year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31)
    return Fail(what);
  return true;
}

bool LeagueReader::Fail(const char* why) {
  // Later failures usually follow from the first, so only the first reason is kept. The pointer is
  // stored, not the text, so `why` must outlive the reader, as a string literal does.
  if (ok) fault = why;
  ok = false;
  return false;
}

namespace {

// The order and widths here must match ReadPlayer, because the bytes carry no field names or tags.
void WritePlayer(LeagueWriter& out, const LeaguePlayer& player) {
  out.Text(player.name, sizeof player.name);
  out.U8(static_cast<std::uint8_t>(player.letter));
  out.I32(player.germs);
  out.I32(player.reserve);
  out.I32(player.squares);
}

void WriteWinner(LeagueWriter& out, const LeagueWinner& winner) {
  out.Text(winner.name, sizeof winner.name);
  out.Text(winner.date, sizeof winner.date);
  out.I32(winner.germs);
}

bool ReadPlayer(LeagueReader& in, LeaguePlayer& player) {
  std::uint8_t letter = 0;
  if (!in.Text(player.name, sizeof player.name, "a player's name too long") || !in.U8(letter))
    return false;
  // The accepted letters run from 'A' for slot 0 to '[' for slot 26.
  if (letter < PlayerLetter(0) || letter > PlayerLetter(kSlots - 1))
    return in.Fail("a player's letter out of range");
  player.letter = static_cast<char>(letter);
  return in.Count32(player.germs, "germs below 0") &&
         in.Count32(player.reserve, "a reserve below 0") &&
         in.Count32(player.squares, "squares below 0");
}

bool ReadWinner(LeagueReader& in, LeagueWinner& winner) {
  return in.Text(winner.name, sizeof winner.name, "a winner's name too long") &&
         in.Text(winner.date, sizeof winner.date, "a winner's date too long") &&
         in.Count32(winner.germs, "a winner's germs below 0");
}

}  // namespace

void WriteLeagueBbs(LeagueWriter& out, const LeagueBbs& bbs) {
  FtnAddress address;
  // The address goes out as four numbers, not as its text. Text that does not parse leaves them
  // all 0, and a reader refuses zone 0.
  ParseFtnAddress(bbs.address, address);
  out.Address(address);
  out.Text(bbs.name, sizeof bbs.name);
  out.Date(bbs.standingsDate);
  out.U32(bbs.sequence);
  out.I16(bbs.gameNumber);
  out.I16(bbs.turn);
  out.I16(bbs.playerCount);
  // The counts are capped at the limits ReadLeagueBbs checks, so a longer list still gives a
  // readable record; entries beyond the cap are left out. With 30 players, 27 is written and 27
  // records follow.
  std::size_t players = bbs.players.size() < kSlots ? bbs.players.size() : kSlots;
  out.U16(static_cast<std::uint16_t>(players));
  for (std::size_t i = 0; i < players; ++i) WritePlayer(out, bbs.players[i]);
  std::size_t winners =
      bbs.winners.size() < kPacketWinnersMost ? bbs.winners.size() : kPacketWinnersMost;
  out.U16(static_cast<std::uint16_t>(winners));
  for (std::size_t i = 0; i < winners; ++i) WriteWinner(out, bbs.winners[i]);
}

// Fields go into `bbs` as they are read, so after false it may be partly filled and should be
// dropped.
bool ReadLeagueBbs(LeagueReader& in, LeagueBbs& bbs) {
  FtnAddress address;
  if (!in.Address(address, "a BBS's address out of range")) return false;
  std::snprintf(bbs.address, sizeof bbs.address, "%s", FtnAddressText(address).c_str());
  if (!in.Text(bbs.name, sizeof bbs.name, "a BBS's name too long") ||
      !in.Date(bbs.standingsDate, "a standings date out of range") || !in.U32(bbs.sequence) ||
      !in.I16(bbs.gameNumber) || !in.I16(bbs.turn) || !in.I16(bbs.playerCount))
    return false;
  // `playerCount` is the game's own figure; the number of player records comes separately below
  // and is not compared with it.
  if (bbs.gameNumber < 0 || bbs.turn < 0 || bbs.playerCount < 0 || bbs.playerCount > kSlots)
    return in.Fail("a game's number, turn or player count out of range");
  std::uint16_t count = 0;
  if (!in.Count16(kSlots, count, "too many players")) return false;
  // The count has passed its limit before it sizes the list, so damaged input cannot ask for more
  // than kSlots entries.
  bbs.players.resize(count);
  for (LeaguePlayer& player : bbs.players)
    if (!ReadPlayer(in, player)) return false;
  if (!in.Count16(kPacketWinnersMost, count, "too many winners")) return false;
  bbs.winners.resize(count);
  for (LeagueWinner& winner : bbs.winners)
    if (!ReadWinner(in, winner)) return false;
  // Bytes after the record are left unread, so records can follow one another; Left() tells how
  // many remain.
  return true;
}

}  // namespace kx
