// The league's nightly step, holding the game as the nightly event does. Packets are checked
// and applied in memory, the store (table, sequences) is saved, and only then are the applied
// packets removed from the inbound and the new ones handed over: a run that stops anywhere
// applies nothing twice (a packet seen again is a replay) and loses nothing (a packet not
// removed is read again, a packet not handed over is superseded by the next run's).
#include "league/league_run.h"

#include <cstdio>
#include <cstring>

#include "bulletins/league_bulletin.h"
#include "game/database.h"
#include "game/lifecycle.h"
#include "league/league_import.h"
#include "league/outbound.h"
#include "league/standings.h"
#include "platform/platform.h"
#include "session/failure_line.h"
#include "session/game_lock.h"
#include "session/run.h"
#include "session/transaction.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

LeaguePacket PacketFor(const LeagueConfig& config, LeagueStore& store, const FtnAddress& to,
                       PacketKind kind, const DateStamp& today) {
  LeaguePacket packet;
  packet.kind = kind;
  std::snprintf(packet.leagueName, sizeof packet.leagueName, "%s", config.leagueName);
  packet.from = config.address;
  packet.to = to;
  packet.sequence = ++store.ownSequence;
  packet.date = today;
  return packet;
}

// The coordinator's table: its own standings, then each member's latest.
LeagueTable MergedTable(const LeagueConfig& config, const LeagueTable& stored,
                        const LeagueBbs* own) {
  LeagueTable table{};
  std::snprintf(table.leagueName, sizeof table.leagueName, "%s", config.leagueName);
  if (own != nullptr) table.bbses.push_back(*own);
  for (const LeagueLink& link : config.links) {
    std::string address = FtnAddressText(link.address);
    for (const LeagueBbs& bbs : stored.bbses)
      if (address == bbs.address) table.bbses.push_back(bbs);
  }
  return table;
}

void Say(const char* text) {
  platform::Sys().standardError->WriteLine(text);
}

}  // namespace

std::vector<LeaguePacket> PacketsToSend(const LeagueConfig& config, LeagueStore& store,
                                        const LeagueBbs* own, const DateStamp& today) {
  std::vector<LeaguePacket> packets;
  if (!config.coordinator) {
    if (own == nullptr) return packets;
    LeaguePacket packet =
        PacketFor(config, store, config.links[0].address, PacketKind::kStandings, today);
    packet.bbses.push_back(*own);
    packet.bbses[0].sequence = packet.sequence;
    packets.push_back(packet);
    return packets;
  }
  LeagueBbs stamped;
  if (own != nullptr) {
    stamped = *own;
    stamped.sequence = store.ownSequence + 1;
  }
  store.table = MergedTable(config, store.table, own ? &stamped : nullptr);
  for (const LeagueLink& link : config.links) {
    LeaguePacket packet = PacketFor(config, store, link.address, PacketKind::kTable, today);
    packet.bbses = store.table.bbses;
    packets.push_back(packet);
  }
  return packets;
}

void RunLeagueAndEnd() {
  runState.withoutCaller = true;
  LeagueConfig config;
  bool missing = false;
  if (!ReadLeagueFile(config, missing)) {
    if (missing) Say("kultivax: no league is configured (no KULVA.IBB here); nothing was done");
    platform::EndProcess(0);
  }
  // The league's step waits for a run in progress as the nightly event does.
  runState.holdsGame = HoldTheGameForTheEvent("[LEAGUE]", true);
  LeagueStore store;
  if (!ReadLeagueStore(store)) {
    TellLeague("Cannot read the league's file KULVALG.DAT; nothing was done");
    SessionEnd();
  }
  std::vector<std::string> applied;
  ImportInbound(config, store, applied);

  DateStamp today = DateStampNow();
  bool plays = !platform::Sys().files->Missing(kDatabaseFile);
  LeagueBbs own;
  if (plays) {
    DBread();
    own = OwnStandings(config, today);
  }
  std::vector<LeaguePacket> packets = PacketsToSend(config, store, plays ? &own : nullptr, today);
  if (!SaveLeagueStore(store)) {
    TellLeague("Cannot save the league's file KULVALG.DAT; nothing was applied or sent");
    SessionEnd();
  }
  for (const std::string& path : applied) platform::Sys().files->Remove(path.c_str());
  for (const LeaguePacket& packet : packets) {
    const LeagueLink* link = FindLink(config, packet.to);
    HandOverPacket(config, packet.to, packet.sequence,
                   WritePacket(packet, link->key, sizeof link->key));
  }
  WriteLeagueBulletins(store.table);
  char text[160];
  std::snprintf(text, sizeof text, "League: %zu packet(s) applied, %zu written", applied.size(),
                packets.size());
  LogEvent(("[LEAGUE] " + std::string(text)).c_str());
  SessionEnd();
}

}  // namespace kx
