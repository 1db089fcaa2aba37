// The league table stored beside the game by the last "/LEAGUE", and whether this game directory
// belongs to a league at all.
#include "league/league_store.h"

#include <cstdio>
#include <cstring>

#include "league/league_bytes.h"
#include "league/league_file.h"
#include "league/whole_file.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace kx {
namespace {

// Keeps the league's state in one file and looks up sequence numbers in it. Saving encodes the
// whole store and replaces the file; reading takes the file whole and decodes it, and a failed
// decode leaves an empty store, not half of one. The write and read sides must list the same
// fields in the same order. Noting a sequence changes memory only and lasts once SaveLeagueStore
// has succeeded.
constexpr std::uint8_t kStoreMagic[4] = {'K', 'X', 'L', 'S'};
// Decoding accepts exactly this number, so a changed layout needs a new one, and stores written
// before are then refused.
constexpr std::uint8_t kStoreVersion = 1;
// Far more than a league's packets can bring, so a damaged count is found out.
constexpr int kStoreRecordsMost = 60000;
// 64u << 20 is 67108864 bytes; a longer file is refused before it is decoded.
constexpr std::size_t kStoreSizeMost = 64u << 20;

void WriteTable(LeagueWriter& out, const LeagueTable& table) {
  out.Text(table.leagueName, sizeof table.leagueName);
  out.U16(static_cast<std::uint16_t>(table.bbses.size()));
  for (const LeagueBbs& bbs : table.bbses) WriteLeagueBbs(out, bbs);
}

bool ReadTable(LeagueReader& in, LeagueTable& table) {
  std::uint16_t count = 0;
  if (!in.Text(table.leagueName, sizeof table.leagueName, "league name") ||
      !in.Count16(kStoreRecordsMost, count, "BBS count"))
    return false;
  // Sized only after the count has passed its limit; the loop then fails at the first record that
  // cannot be read.
  table.bbses.resize(count);
  for (LeagueBbs& bbs : table.bbses)
    if (!ReadLeagueBbs(in, bbs)) return false;
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeLeagueTable(const LeagueTable& table) {
  LeagueWriter out;
  WriteTable(out, table);
  return out.bytes;
}

std::vector<std::uint8_t> EncodeLeagueStore(const LeagueStore& store) {
  LeagueWriter out;
  out.Bytes(kStoreMagic, sizeof kStoreMagic);
  out.U8(kStoreVersion);
  out.U32(store.ownSequence);
  out.U16(static_cast<std::uint16_t>(store.seen.size()));
  for (const LeagueSenderSeen& sender : store.seen) {
    out.Text(sender.address, sizeof sender.address);
    out.U32(sender.sequence);
  }
  WriteTable(out, store.table);
  return out.bytes;
}

bool DecodeLeagueStore(const std::uint8_t* bytes, std::size_t size, LeagueStore& store) {
  store = LeagueStore{};
  LeagueReader in(bytes, size);
  std::uint8_t magic[4], version = 0;
  std::uint16_t count = 0;
  bool read = in.Take(magic, sizeof magic) && std::memcmp(magic, kStoreMagic, 4) == 0 &&
              in.U8(version) && version == kStoreVersion && in.U32(store.ownSequence) &&
              in.Count16(kStoreRecordsMost, count, "sender count");
  // Skipped after a failure, as `count` may then hold a number that was refused; the loop below
  // has nothing to go through.
  if (read) store.seen.resize(count);
  for (LeagueSenderSeen& sender : store.seen)
    read = read && in.Text(sender.address, sizeof sender.address, "address") &&
           in.U32(sender.sequence);
  // Bytes left over after the table count as damage, just as missing ones do.
  read = read && ReadTable(in, store.table) && in.Left() == 0;
  if (!read) store = LeagueStore{};
  return read;
}

bool ReadLeagueStore(LeagueStore& store) {
  store = LeagueStore{};
  // The first run starts from this empty store: ownSequence is 0, so the first packet PacketFor
  // makes bears 1.
  if (platform::Sys().files->Missing(kLeagueStoreFile)) return true;
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(kLeagueStoreFile, kStoreSizeMost, bytes) == WholeFileRead::kRead &&
         DecodeLeagueStore(bytes.data(), bytes.size(), store);
}

bool SaveLeagueStore(const LeagueStore& store) {
  std::vector<std::uint8_t> bytes = EncodeLeagueStore(store);
  char reason[96];
  return platform::ReplaceFileWhole(kLeagueStoreFile, kLeagueStoreCopy, ".", bytes.data(),
                                    bytes.size(), reason, sizeof reason);
}

std::uint32_t LastSequenceFrom(const LeagueStore& store, const char* address) {
  for (const LeagueSenderSeen& sender : store.seen)
    if (std::strcmp(sender.address, address) == 0) return sender.sequence;
  return 0;
}

// One entry per address is kept, which is why LastSequenceFrom can stop at its first match. The
// new number is not compared with the old; CheckPacket has to have done that.
void NoteSequenceFrom(LeagueStore& store, const char* address, std::uint32_t sequence) {
  for (LeagueSenderSeen& sender : store.seen) {
    if (std::strcmp(sender.address, address) != 0) continue;
    sender.sequence = sequence;
    return;
  }
  LeagueSenderSeen sender{};
  std::snprintf(sender.address, sizeof sender.address, "%s", address);
  sender.sequence = sequence;
  store.seen.push_back(sender);
}

bool LeagueConfigured() {
  return !platform::Sys().files->Missing(kLeagueFile);
}

bool ReadLeagueTable(LeagueTable& table) {
  LeagueStore store;
  // ReadLeagueStore also succeeds when there is no file, so the second test is what makes a league
  // without a stored table return false.
  bool read = ReadLeagueStore(store) && !platform::Sys().files->Missing(kLeagueStoreFile);
  table = read ? store.table : LeagueTable{};
  return read;
}

}  // namespace kx
