// The hand-over of the league's packets to the mailer, as the BinkleyTerm-style outbound wants
// it: the packet in a folder of the league's own and a line "^<full path>" (send, then delete)
// in the destination's .flo, under the node's busy file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_file.h"

namespace kx {

// The league's folder in the game directory, where attached packets wait for the mailer, and
// the folder in it where packets wait that could not be attached yet.
constexpr const char* kLeagueOutFolder = "KULVALG";
constexpr const char* kLeagueWaitFolder = "KULVALG/WAIT";
// The folder in the game directory where refused packets are put, as they came.
constexpr const char* kBadPacketFolder = "bad";
// The ending of a league packet's file name, in any case.
constexpr const char* kPacketEnding = ".klg";

// A name unique across senders: "<from><to><sequence>.klg" in hexadecimal digits.
std::string PacketFileName(const FtnAddress& from, const FtnAddress& to, std::uint32_t sequence);
// True when `name` ends in ".klg" in any case: the inbound's files the league takes.
bool IsPacketFileName(const std::string& name);

enum class HandOver {
  kAttached,  // the packet is named in the destination's .flo
  kBusy,      // the mailer holds the node: the packet waits for the next "/LEAGUE"
  kFailed,    // a file could not be written; said in the log
};

// Puts the packet for `to` in the wait folder (dropping any older one waiting for the same
// node, which it supersedes) and attaches it when the node is not busy. A busy node is named on
// standard error and in the log.
HandOver HandOverPacket(const LeagueConfig& config, const FtnAddress& to, std::uint32_t sequence,
                        const std::vector<std::uint8_t>& bytes);

// Moves the file at `from` to `to`, by a rename or, across disks, by a copy removed after.
bool MoveFileWhole(const char* from, const char* to);

// Says a line of the league's run on standard error and in the log, as "[LEAGUE] <text>".
void TellLeague(const char* text);

}  // namespace kx
