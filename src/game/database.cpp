// The game database KULVA.DAT: the game header, the board and the player table, 4100 bytes
// written field by field, little-endian. A save goes through a temporary file that replaces the
// database in one step, so a crash, a power cut or a full disk never leaves half a game.
#include "game/database.h"

#include <cstdio>
#include <cstring>

#include "game/lifecycle.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "session/failure_line.h"
#include "session/run.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

constexpr const char* kDatabaseCopy = "KULVA.NEW";
constexpr const char* kGameDirectory = ".";
constexpr std::size_t kReasonSize = 96;

// The game as this run last read or saved it, to tell whether another node has saved since.
std::uint8_t storedBytes[kDatabaseSize];

// Keeps why the last file operation failed, before another one can fail in its own way; false.
bool NoteFailure(char (&reason)[kReasonSize]) {
  std::snprintf(reason, sizeof reason, "%s", platform::Sys().files->LastFailure());
  return false;
}

class ByteWriter {
 public:
  explicit ByteWriter(std::uint8_t* bytes) : bytes_(bytes) {}
  void U8(std::uint8_t value) { bytes_[at_++] = value; }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value & 0xFF));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value & 0xFFFF));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void Text(const char* text, std::size_t size) {
    std::memcpy(bytes_ + at_, text, size);
    at_ += size;
  }

 private:
  std::uint8_t* bytes_;
  std::size_t at_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return bytes_[at_++]; }
  std::uint16_t U16() {
    std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  // A text field, bytes after its zero kept as stored; one without a terminating zero is cut to
  // the field's size.
  void Text(char* text, std::size_t size) {
    std::memcpy(text, bytes_ + at_, size);
    if (!std::memchr(text, '\0', size)) text[size - 1] = '\0';
    at_ += size;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t at_ = 0;
};

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WritePlayer(ByteWriter& out, const PlayerRecord& player) {
  out.Text(player.name, kNameSize);
  out.Text(player.lastPlayed, kDateTextSize);
  out.I16(player.onboard);
  out.I16(player.reserve);
  out.I16(player.total);
  out.I16(player.playsLeft);
  out.I16(player.feedings);
  out.I16(player.vaccines);
  out.I16(player.radiation);
  out.U16(player.reserved);
}

void ReadPlayer(ByteReader& in, PlayerRecord& player) {
  in.Text(player.name, kNameSize);
  in.Text(player.lastPlayed, kDateTextSize);
  player.onboard = in.I16();
  player.reserve = in.I16();
  player.total = in.I16();
  player.playsLeft = in.I16();
  player.feedings = in.I16();
  player.vaccines = in.I16();
  player.radiation = in.I16();
  player.reserved = in.U16();
}

// False, with the reason, when the file cannot be read whole.
bool ReadWholeFile(int handle, std::uint8_t (&bytes)[kDatabaseSize], char (&reason)[kReasonSize]) {
  std::size_t have = 0;
  while (have < kDatabaseSize) {
    long got = platform::Sys().files->Read(handle, bytes + have, kDatabaseSize - have);
    if (got < 0) return NoteFailure(reason);
    if (got == 0) {
      std::snprintf(reason, sizeof reason, "shorter than %zu bytes", kDatabaseSize);
      return false;
    }
    have += static_cast<std::size_t>(got);
  }
  return true;
}

// The crash-safe save of the game's bytes in KULVA.DAT's place.
bool ReplaceDatabase(const std::uint8_t (&bytes)[kDatabaseSize], char (&reason)[kReasonSize]) {
  return platform::ReplaceFileWhole(kDatabaseFile, kDatabaseCopy, kGameDirectory, bytes,
                                    kDatabaseSize, reason, sizeof reason);
}

// Logs the message of a failed routine and, in a line of its own under it, why it failed, in
// the system's words after the routine's tag ("[DBwrit] No space left on device").
void LogWithReason(const char* message, const char* reason) {
  const char* tagEnd = std::strchr(message, ']');
  int tagLength = tagEnd ? static_cast<int>(tagEnd - message + 1) : 0;
  char entry[kReasonSize * 2];
  std::snprintf(entry, sizeof entry, "%s\n%.*s %s", message, tagLength, message, reason);
  LogEvent(entry);
}

[[noreturn]] void EndDamaged(const char* reason) {
  char what[kReasonSize];
  std::snprintf(what, sizeof what, "cannot read the game %s", kDatabaseFile);
  TellFailure(what, reason);
  char message[80];
  std::snprintf(message, sizeof message, "[DBread] Cannot read file [%s].  Aborting",
                kDatabaseFile);
  LogWithReason(message, reason);
  SessionEnd();
}

// Says on standard error and in the log why the game cannot be saved here; false.
bool RefuseUnsaveable(const char* what, const char* reason, const char* message) {
  char line[kReasonSize * 2];
  std::snprintf(line, sizeof line, "cannot save the game: %s", what);
  TellFailure(line, reason);
  LogWithReason(message, reason);
  return false;
}

// Reads the open database whole and closes it; a file that cannot be read whole ends the run.
void ReadStoredBytes(int handle, std::uint8_t (&bytes)[kDatabaseSize]) {
  char reason[kReasonSize];
  bool whole = ReadWholeFile(handle, bytes, reason);
  platform::Sys().files->Close(handle);
  if (!whole) EndDamaged(reason);
}

// Puts the stored game in memory and keeps its bytes as this run's last look at the file; a
// damaged game ends the run, the game in memory untouched.
void TakeStoredGame(const std::uint8_t (&bytes)[kDatabaseSize]) {
  GameState stored = game;
  if (!DecodeGame(bytes, stored))
    EndDamaged("game number 0, or a player count or a square's owner out of range");
  game = stored;
  std::memcpy(storedBytes, bytes, kDatabaseSize);
}

void StartNewDatabase() {
  NewGame();
  runState.gameLoaded = true;
  DBwrit();
  LogCreated("Initial");
}

}  // namespace

void EncodeGame(const GameState& state, std::uint8_t (&bytes)[kDatabaseSize]) {
  ByteWriter out(bytes);
  const GameHeader& header = state.header;
  out.U32(FloatBits(header.version));
  out.I16(header.gameNumber);
  out.I16(header.turn);
  out.I16(header.playerCount);
  out.I16(header.lastMaintDate.year);
  out.U8(header.lastMaintDate.day);
  out.U8(header.lastMaintDate.month);
  out.U8(header.lastMaintTime.minute);
  out.U8(header.lastMaintTime.hour);
  out.U8(header.lastMaintTime.hundredths);
  out.U8(header.lastMaintTime.second);
  out.I16(header.winThreshold);
  for (const auto& row : state.board) {
    for (const BoardCell& cell : row) {
      out.U16(cell.flags);
      out.I16(cell.owner);
    }
  }
  for (const PlayerRecord& player : state.players) WritePlayer(out, player);
}

bool DecodeGame(const std::uint8_t (&bytes)[kDatabaseSize], GameState& state) {
  ByteReader in(bytes);
  GameHeader& header = state.header;
  header.version = BitsFloat(in.U32());
  header.gameNumber = in.I16();
  header.turn = in.I16();
  header.playerCount = in.I16();
  header.lastMaintDate.year = in.I16();
  header.lastMaintDate.day = in.U8();
  header.lastMaintDate.month = in.U8();
  header.lastMaintTime.minute = in.U8();
  header.lastMaintTime.hour = in.U8();
  header.lastMaintTime.hundredths = in.U8();
  header.lastMaintTime.second = in.U8();
  header.winThreshold = in.I16();
  // Game numbers start at 1: a game 0 is a file that was never written by a save (all zeros).
  bool sound = header.gameNumber != 0 && header.playerCount >= 0 && header.playerCount <= kSlots;
  for (auto& row : state.board) {
    for (BoardCell& cell : row) {
      cell.flags = in.U16();
      cell.owner = in.I16();
      if (cell.owner < kNoOwner || cell.owner >= kSlots) sound = false;
    }
  }
  for (PlayerRecord& player : state.players) ReadPlayer(in, player);
  return sound;
}

void DBread() {
  ShowActivity("DB read", nullptr);
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(kDatabaseFile, platform::OpenMode::kRead);
  if (handle < 0) {
    // Only a database that is surely not there is replaced by a new game; one that is there
    // but cannot be read is left for the sysop.
    char reason[kReasonSize];
    NoteFailure(reason);
    if (!files.Missing(kDatabaseFile)) EndDamaged(reason);
    StartNewDatabase();
    return;
  }
  std::uint8_t bytes[kDatabaseSize];
  ReadStoredBytes(handle, bytes);
  TakeStoredGame(bytes);
  runState.gameLoaded = true;
}

bool DBrefresh() {
  if (!runState.gameLoaded) return false;
  // A save replaces the file in one step, so a game that is there is whole; one that has gone
  // is the sysop's doing, and the game in memory stands until the next save puts it back.
  int handle = platform::Sys().files->Open(kDatabaseFile, platform::OpenMode::kRead);
  if (handle < 0) return false;
  std::uint8_t bytes[kDatabaseSize];
  ReadStoredBytes(handle, bytes);
  if (std::memcmp(bytes, storedBytes, kDatabaseSize) == 0) return false;
  GameHeader before = game.header;
  TakeStoredGame(bytes);
  // The board's turn or a new game has acted on every square: this run's marks are spent.
  if (game.header.gameNumber != before.gameNumber || game.header.turn != before.turn)
    std::memset(ActionMarks, 0, sizeof ActionMarks);
  return true;
}

namespace {

// Writes the game in memory with the crash-safe save and keeps its bytes as this run's last look
// at the file; a save that fails is told on standard error and in the log, with its reason.
bool StoreGame() {
  std::uint8_t bytes[kDatabaseSize];
  EncodeGame(game, bytes);
  char reason[kReasonSize];
  if (ReplaceDatabase(bytes, reason)) {
    std::memcpy(storedBytes, bytes, kDatabaseSize);
    return true;
  }
  char what[kReasonSize];
  std::snprintf(what, sizeof what, "cannot save the game in %s", kDatabaseFile);
  TellFailure(what, reason);
  char message[80];
  std::snprintf(message, sizeof message, "[DBwrit] Cannot open file [%s].  Aborting",
                kDatabaseFile);
  LogWithReason(message, reason);
  return false;
}

}  // namespace

bool SaveGame() {
  ShowActivity("DB update", nullptr);
  return StoreGame();
}

void DBwrit() {
  if (!SaveGame()) EndGameNotSaved();
}

void DBsave() {
  if (!StoreGame()) EndGameNotSaved();
}

bool DBcheck() {
  platform::FileSystem& files = *platform::Sys().files;
  char reason[kReasonSize];
  if (!files.MayCreateFilesIn(kGameDirectory)) {
    NoteFailure(reason);
    return RefuseUnsaveable("cannot create files in the game directory", reason,
                            "[DBcheck] Cannot create files in the game directory.  Abort.");
  }
  if (files.NoRoomFor(kGameDirectory, kDatabaseSize)) {
    NoteFailure(reason);
    char message[80];
    std::snprintf(message, sizeof message, "[DBcheck] No room to save file [%s].  Abort.",
                  kDatabaseFile);
    return RefuseUnsaveable("no room on the disk", reason, message);
  }
  if (platform::FileAccessNow(kDatabaseFile, reason, sizeof reason) !=
      platform::FileAccess::kRefused)
    return true;
  char what[kReasonSize];
  std::snprintf(what, sizeof what, "%s is not writable", kDatabaseFile);
  char message[80];
  std::snprintf(message, sizeof message, "[DBcheck] Cannot write file [%s].  Abort.",
                kDatabaseFile);
  return RefuseUnsaveable(what, reason, message);
}

}  // namespace kx
