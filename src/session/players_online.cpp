// The marks of the players who play now, one for each player name in KULVA.WHO, matched without
// regard to case as names are, and the refusal of a player who is already playing.
#include "session/players_online.h"

#include <cstdint>

#include "game/state.h"
#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "session/run.h"
#include "terminal/output.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

// The key of a name: a 64-bit FNV-1a hash of as much of it as a slot holds, lower case.
std::uint64_t NameKey(const char* name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (int i = 0; i < kNameSize - 1 && name[i] != '\0'; ++i) {
    char ch = platform::LowerAscii(name[i]);
    hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

bool MarkPlayerOnline(const char* name) {
  platform::FileSystem& files = *platform::Sys().files;
  std::uint64_t key = NameKey(name);
  if (files.MarkHeldElsewhere(kPlayersOnlineFile, key)) return false;
  files.HoldMark(kPlayersOnlineFile, key);
  return true;
}

bool PlaysOnAnotherNode(const char* name) {
  return platform::Sys().files->MarkHeldElsewhere(kPlayersOnlineFile, NameKey(name));
}

void RefusePlayingElsewhere() {
  LogEvent("Already playing on another node");
  ClearScreen();
  AnsiMagenta();
  OUTPT("SORRY!");
  AnsiReset();
  OUTPT("\a You are playing Kultivax on another node right now.\n\r");
  PressAnyKey();
  SessionEnd();
}

}  // namespace kx
