// Import: each packet judged whole before any of it is applied, in the order a forger cannot
// choose his way around: form first, then the sender's key, then what the sealed packet says.
#include "league/league_import.h"

#include <cstdio>
#include <cstring>

#include "league/outbound.h"
#include "league/whole_file.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// Turns the files in the inbound folder into changes of the store in memory, or into files set
// aside with a logged reason. ImportInbound drives it: each file is read, judged by CheckPacket
// against the store as it stands, and applied before the next is read, so a packet sees the
// sequences its predecessors left. A refusal travels back as false with its text in `why`, which
// ends in MoveToBad's log line. Nothing is saved here: the caller must save the store before it
// removes the paths in `applied`.
bool Refuse(std::string& why, const char* text) {
  why = text;
  return false;
}

// Reads the file whole, unless it is longer than a packet can be.
bool ReadPacketFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& why) {
  switch (ReadWholeFile(path, kPacketSizeMost, bytes)) {
    case WholeFileRead::kRead:
      return true;
    case WholeFileRead::kUnopened:
      return Refuse(why, platform::Sys().files->LastFailure());
    case WholeFileRead::kTooLong:
      return Refuse(why, "too long for a league packet");
    case WholeFileRead::kUnreadable:
      break;
  }
  return Refuse(why, "cannot be read");
}

// `name` as a log may show it: without control characters.
std::string Shown(const std::string& name) {
  char piece[kLinePiece] = {};
  // The precision leaves room for the newline and the terminating zero, so a name too long for the
  // piece is cut but the line still has its end.
  std::snprintf(piece, sizeof piece, "%.*s\n", static_cast<int>(kLinePiece - 2), name.c_str());
  char shown[kLinePiece];
  CopyNameLine(shown, sizeof shown, piece);
  return shown;
}

// A free name for the refused packet `name` in bad/: its own, or with ".1", ".2"... after it.
std::string BadPath(const std::string& name) {
  std::string path = std::string(kBadPacketFolder) + "/" + name;
  // Each try starts again from the bare name: with x.klg and x.klg.1 in bad/, the result is
  // x.klg.2, not x.klg.1.2.
  for (int n = 1; !platform::Sys().files->Missing(path.c_str()) && n < 1000; ++n)
    path = std::string(kBadPacketFolder) + "/" + name + "." + std::to_string(n);
  return path;
}

void MoveToBad(const std::string& path, const std::string& name, const std::string& why) {
  char text[512];
  std::string bad = BadPath(name);
  bool moved = platform::MakeFolder(kBadPacketFolder) && MoveFileWhole(path.c_str(), bad.c_str());
  std::snprintf(text, sizeof text, "Refused the packet %s: %s; %s", Shown(name).c_str(),
                why.c_str(), moved ? "moved to bad/" : "it could not be moved to bad/");
  TellLeague(text);
}

// Matches by address and overwrites in place, so a BBS keeps its position and its single record;
// an address not met before goes to the end.
void PutBbs(std::vector<LeagueBbs>& bbses, const LeagueBbs& bbs) {
  for (LeagueBbs& known : bbses) {
    if (std::strcmp(known.address, bbs.address) != 0) continue;
    known = bbs;
    return;
  }
  bbses.push_back(bbs);
}

}  // namespace

bool CheckPacket(const LeagueConfig& config, const LeagueStore& store, const std::uint8_t* bytes,
                 std::size_t size, LeaguePacket& packet, std::string& why) {
  const char* fault = "";
  if (!ReadPacket(bytes, size, packet, fault)) return Refuse(why, fault);
  // Until the MAC is checked, packet.from is only a claim. It serves to pick the key to try and to
  // word the refusal.
  const LeagueLink* link = FindLink(config, packet.from);
  std::string from = FtnAddressText(packet.from);
  char text[256];
  if (link == nullptr) {
    std::snprintf(text, sizeof text, "from %s, which is not %s", from.c_str(),
                  config.coordinator ? "a member" : "the coordinator");
    return Refuse(why, text);
  }
  if (!PacketSealedWith(bytes, size, link->key, sizeof link->key))
    return Refuse(why, "its MAC does not verify with the key of its sender");
  if (std::strcmp(packet.leagueName, config.leagueName) != 0) {
    std::snprintf(text, sizeof text, "of another league (%s)", packet.leagueName);
    return Refuse(why, text);
  }
  if (!(packet.to == config.address)) {
    std::snprintf(text, sizeof text, "addressed to another BBS (%s)",
                  FtnAddressText(packet.to).c_str());
    return Refuse(why, text);
  }
  PacketKind wanted = config.coordinator ? PacketKind::kStandings : PacketKind::kTable;
  if (packet.kind != wanted) return Refuse(why, "a kind of packet this BBS does not take");
  // The kind is tested first because a table rightly holds records of other BBSes; only standings
  // must be about the sender itself.
  if (packet.kind == PacketKind::kStandings && std::strcmp(packet.bbses[0].address, from.c_str()))
    return Refuse(why, "the standings of another BBS than its sender");
  std::uint32_t last = LastSequenceFrom(store, from.c_str());
  // A sender not seen yet has 0 here, so its first packet needs at least 1. After 7, both 5 and 7
  // are refused while 8 or 12 pass: gaps are allowed.
  if (packet.sequence <= last) {
    std::snprintf(text, sizeof text,
                  "sequence %u is not above %u, the last applied from %s (a replay or a "
                  "duplicate)",
                  static_cast<unsigned>(packet.sequence), static_cast<unsigned>(last),
                  from.c_str());
    return Refuse(why, text);
  }
  return true;
}

void ApplyPacket(const LeagueConfig& config, LeagueStore& store, const LeaguePacket& packet) {
  std::string from = FtnAddressText(packet.from);
  if (packet.kind == PacketKind::kStandings) {
    LeagueBbs bbs = packet.bbses[0];
    // The record takes the sequence of the packet's header, the one CheckPacket compared, whatever
    // number the record carried.
    bbs.sequence = packet.sequence;
    // The coordinator names its members itself.
    const LeagueLink* link = FindLink(config, packet.from);
    if (link != nullptr && link->name[0] != '\0')
      std::snprintf(bbs.name, sizeof bbs.name, "%s", link->name);
    PutBbs(store.table.bbses, bbs);
  } else {
    std::snprintf(store.table.leagueName, sizeof store.table.leagueName, "%s", packet.leagueName);
    // Replaced whole, unlike the coordinator's record by record update: a BBS lacking in the new
    // table disappears here too.
    store.table.bbses = packet.bbses;
  }
  NoteSequenceFrom(store, from.c_str(), packet.sequence);
}

void ImportInbound(const LeagueConfig& config, LeagueStore& store,
                   std::vector<std::string>& applied) {
  std::vector<std::string> names;
  if (!platform::ListFiles(config.inbound.c_str(), names)) {
    std::string text = "Cannot read the inbound folder " + config.inbound;
    TellLeague(text.c_str());
    return;
  }
  char sep = platform::PathSeparator();
  // The order matters. PacketFileName ends in a fixed width hex sequence, so a sender's
  // ...0000000f comes before ...00000010; the other way round, 15 would be refused as not above
  // 16.
  for (const std::string& name : names) {
    if (!IsPacketFileName(name)) continue;
    std::string path = config.inbound + sep + name;
    std::vector<std::uint8_t> bytes;
    std::string why;
    LeaguePacket packet;
    if (ReadPacketFile(path.c_str(), bytes, why) &&
        CheckPacket(config, store, bytes.data(), bytes.size(), packet, why)) {
      ApplyPacket(config, store, packet);
      applied.push_back(path);
    } else {
      MoveToBad(path, name, why);
    }
  }
}

}  // namespace kx
