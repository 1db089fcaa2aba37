// The game database: the exact 4100-byte layout, the round trip, damaged files, and saves that
// fail at any step without harming the stored game.
#include "game/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "game/lifecycle.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "terminal/serial.h"

namespace kx::testing {
namespace {

// The encoded game is full of zero bytes, so the string is built with an explicit length; without
// it the copy would stop at the first zero.
std::string Bytes(const GameState& state) {
  std::uint8_t bytes[kDatabaseSize];
  EncodeGame(state, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kDatabaseSize);
}

// A game with something in every field, so a field out of place shows.
GameState SampleGame() {
  // Value-initialised, so the numbers of slots 1 to 26 that nothing below sets encode as zero and
  // the bytes are the same on each run.
  GameState state{};
  state.header = GameHeader{0.71f, 3, 12, 2, DateStamp{1991, 7, 3}, TimeOfDay{5, 14, 33, 9}, 150};
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) state.board[r][c] = BoardCell{0, kNoOwner};
  state.board[0][0] = BoardCell{CELL_WALL, kNoOwner};
  state.board[0][1] = BoardCell{CELL_EATING | CELL_FED, 1};
  // Square (14, 40) is the last of the board, and 26 is the highest slot number an owner can have.
  state.board[14][40] = BoardCell{0, 26};
  for (PlayerRecord& player : state.players) {
    std::strcpy(player.name, "Who?");
    std::strcpy(player.lastPlayed, "....");
  }
  std::strcpy(state.players[0].name, "Smith");
  std::strcpy(state.players[0].lastPlayed, "07-Mar-1991");
  state.players[0].onboard = 4;
  state.players[0].reserve = 11;
  state.players[0].total = 15;
  // A negative count must come out as FF FF, which shows that the field is stored signed in 16
  // bits.
  state.players[0].playsLeft = -1;
  state.players[0].feedings = 5;
  state.players[0].vaccines = 4;
  state.players[0].radiation = 3;
  state.players[0].reserved = 0x4000;
  return state;
}

TEST(Database, LayoutIsFieldByFieldLittleEndian) {
  std::string bytes = Bytes(SampleGame());
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x8F\xC2\x35\x3F", 4));
  // Sixteen-bit values have their low byte first: game 3 is 03 00, turn 12 is 0C 00, the year 1991
  // (0x07C7) is C7 07 and the threshold 150 is 96 00. The date and time parts between them take
  // one byte each.
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x03\x00\x0C\x00\x02\x00\xC7\x07\x07\x03"
                                             "\x05\x0E\x21\x09\x96\x00",
                                             16));
  // A square takes four bytes, flags before owner. Square (0, 0) has a wall and the owner -1,
  // hence FF FF.
  EXPECT_EQ(bytes.substr(20, 8), std::string("\x04\x00\xFF\xFF\x48\x00\x01\x00", 8));
  // Rows follow one another, so square (14, 40) has index 14 * 41 + 40 = 614.
  EXPECT_EQ(bytes.substr(20 + 614 * 4, 4), std::string("\x00\x00\x1A\x00", 4));
  // The player table begins after the 20 header bytes and 615 squares of four bytes: 20 + 2460 =
  // 2480. A record is 60 bytes: 32 of name, 12 of date and eight 16-bit numbers.
  std::string slot0 = bytes.substr(2480, 60);
  EXPECT_EQ(slot0.substr(0, 6), std::string("Smith\0", 6));
  EXPECT_EQ(slot0.substr(32, 12), std::string("07-Mar-1991\0", 12));
  EXPECT_EQ(slot0.substr(44, 16), std::string("\x04\x00\x0B\x00\x0F\x00\xFF\xFF"
                                              "\x05\x00\x04\x00\x03\x00\x00\x40",
                                              16));
  EXPECT_EQ(bytes.substr(2480 + 26 * 60, 5), std::string("Who?\0", 5));
}

TEST(Database, ReadingAndWritingBackGivesTheSameBytes) {
  FakePlatform fake;
  std::string stored = Bytes(SampleGame());
  // Offset 1000 is the low flag byte of square (1000 - 20) / 4 = 245, which is (5, 40).
  stored[1000] = '\x7F';                           // flag bits nobody sets survive too
  // Byte 31 is the last of the name field. A decoder that put a zero there even when the name
  // already ends earlier would lose this X.
  stored[2480 + 31] = 'X';                         // and so do bytes after a name's zero
  stored[2480 + 60 + 32 + 11] = 'Y';               // or a date's ("...." in slot 1)
  stored[4] = '\x34';                              // and so does any game number
  // The literal holds zero bytes, so it is copied by count. The save must write this version back
  // instead of the 0.71 a new game gets.
  std::memcpy(&stored[0], "\x00\x00\x80\x3F", 4);  // a version of 1.0
  fake.WriteFile("KULVA.DAT", stored);
  DBread();
  DBwrit();
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored);
  EXPECT_FALSE(fake.FileExists("KULVA.NEW"));
}

// The log of the runs before is kept: the new game's creation line follows it.
TEST(Database, MissingDatabaseBecomesANewSavedGameAndStartsTheLog) {
  FakePlatform fake;
  fake.WriteFile("KULVA.ERR", "old log\r\n");
  DBread();
  std::string bytes = fake.ReadFile("KULVA.DAT");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x8F\xC2\x35\x3F", 4));
  EXPECT_EQ(game.header.gameNumber, 1);
  EXPECT_EQ(game.header.turn, 0);
  EXPECT_EQ(game.header.playerCount, 0);
  EXPECT_STREQ(game.players[26].name, "Who?");
  EXPECT_STREQ(game.players[26].lastPlayed, "....");
  EXPECT_EQ(fake.ReadFile("KULVA.ERR").rfind("old log\r\nFile Created: Initial [07-Mar-1991 ", 0),
            0u);
}

TEST(Database, TextsWithoutTheirZeroAreCutToTheirField) {
  FakePlatform fake;
  std::string stored = Bytes(SampleGame());
  // The 44 bytes are the whole name field (32) and the whole date field (12), so neither holds a
  // zero and the name would otherwise run on into the date.
  for (int i = 0; i < 44; ++i) stored[2480 + i] = 'N';
  fake.WriteFile("KULVA.DAT", stored);
  DBread();
  EXPECT_EQ(std::string(game.players[0].name), std::string(31, 'N'));
  EXPECT_EQ(std::string(game.players[0].lastPlayed), std::string(11, 'N'));
}

TEST(Database, DamagedDatabaseEndsTheRunAndIsKept) {
  struct Case {
    const char* what;
    std::size_t at;
    // Replaces the stored bytes from offset `at`; an empty string stands for the file cut one byte
    // short.
    std::string bytes;
    const char* reason;
  };
  const char* outOfRange = "game number 0, or a player count or a square's owner out of range";
  // The values lie just past the limits: 28 players (0x1C) for 27 slots, owner 27 after the last
  // slot 26, and owner -2 below the -1 of an empty square. Offset 22 is the owner of square (0,
  // 0), behind its two flag bytes.
  const Case cases[] = {
      {"short file", 0, "", "shorter than 4100 bytes"},
      {"4100 zero bytes", 0, std::string(4100, '\0'), outOfRange},
      {"game 0", 4, std::string("\x00\x00", 2), outOfRange},
      {"28 players", 8, std::string("\x1C\x00", 2), outOfRange},
      {"negative players", 8, std::string("\xFF\xFF", 2), outOfRange},
      {"owner 27", 22, std::string("\x1B\x00", 2), outOfRange},
      {"owner -2", 22, std::string("\xFE\xFF", 2), outOfRange},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    std::string stored = Bytes(SampleGame());
    if (c.bytes.empty()) {
      stored.resize(4099);
    } else {
      stored.replace(c.at, c.bytes.size(), c.bytes);
    }
    fake.WriteFile("KULVA.DAT", stored);
    // DBread ends the run with status 0 even for a damaged game; -1 would mean that it returned.
    EXPECT_EQ(ExitStatusOf([] { DBread(); }), 0) << c.what;
    EXPECT_FALSE(runState.gameLoaded) << c.what;
    EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored) << c.what;
    std::string log = fake.ReadFile("KULVA.ERR");
    EXPECT_NE(log.find(std::string("\r\n[DBread] Cannot read file [KULVA.DAT].  Aborting\r\n"
                                   "[DBread] ") +
                       c.reason + "\r\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(fake.standardError.text,
              std::string("kultivax: cannot read the game KULVA.DAT (") + c.reason + ")\n");
  }
}

// Only a file that does not exist may lead to a new game. If an open that fails for another reason
// did so too, a passing disk error would wipe out the stored game.
TEST(Database, UnreadableDatabaseIsNotReplacedByANewGame) {
  FakePlatform fake;
  std::string stored = Bytes(SampleGame());
  fake.WriteFile("KULVA.DAT", stored);
  fake.files.failAt = 1;  // the open for reading
  EXPECT_EQ(ExitStatusOf([] { DBread(); }), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot read the game KULVA.DAT (Input/output error)\n");
}

#if !defined(_WIN32)  // POSIX owners and permission bits: Windows files have neither
TEST(Database, SaveKeepsThePermissionBitsOfTheGameItReplaces) {
  // Several patterns are tried, since a single one could happen to equal the mode a newly created
  // file gets.
  for (mode_t bits : {0600, 0640, 0664}) {
    FakePlatform fake;
    fake.WriteFile("KULVA.DAT", Bytes(SampleGame()));
    ASSERT_EQ(chmod("KULVA.DAT", bits), 0);
    DBread();
    DBwrit();
    struct stat info {};
    ASSERT_EQ(stat("KULVA.DAT", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, bits);
  }
}
#endif

// A save on a full disk keeps the old game, and the log says why under its message.
TEST(Database, SaveOnAFullDiskKeepsTheOldGameAndLogsWhy) {
  FakePlatform fake;
  std::string stored = Bytes(SampleGame());
  fake.WriteFile("KULVA.DAT", stored);
  DBread();
  // The sample stands at turn 12, so this change makes the new bytes differ from the stored ones;
  // otherwise a save that went through would look like a game that was kept.
  game.header.turn = 13;
  fake.files.full = {"KULVA.NEW"};
  // SaveGame reports the failure to its caller and the run goes on, whereas DBwrit ends the run in
  // the tests below.
  EXPECT_FALSE(SaveGame());
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored);
  EXPECT_FALSE(fake.FileExists("KULVA.NEW"));
  EXPECT_NE(fake.ReadFile("KULVA.ERR")
                .find("\r\n[DBwrit] Cannot open file [KULVA.DAT].  Aborting\r\n"
                      "[DBwrit] No space left on device\r\n"),
            std::string::npos);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot save the game in KULVA.DAT (No space left on device)\n");
}

#if !defined(_WIN32)  // POSIX owners and permission bits: Windows files have neither
// A run as root (as the tests run in CI) gives the saved game back to the account that owned it.
TEST(Database, SaveKeepsTheOwnerAndGroupOfTheGameItReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account";
  FakePlatform fake;
  fake.WriteFile("KULVA.DAT", Bytes(SampleGame()));
  // The two numbers differ from each other and from root's 0, so swapped arguments or a file left
  // with root would both show.
  ASSERT_EQ(chown("KULVA.DAT", 65534, 65533), 0);
  DBread();
  DBwrit();
  struct stat info {};
  ASSERT_EQ(stat("KULVA.DAT", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65533u);
}
#endif

TEST(Database, GameThisProcessMayNotWriteIsNotReplaced) {
  FakePlatform fake;
  std::string stored = Bytes(SampleGame());
  fake.WriteFile("KULVA.DAT", stored);
  DBread();
  game.header.turn = 13;
  // POSIX lets a rename replace a file that the process may not write, so this refusal does not
  // come by itself.
  fake.files.notWritable = {"KULVA.DAT"};
  EXPECT_EQ(ExitStatusOf([] { DBwrit(); }), 0);
  EXPECT_EQ(fake.ReadFile("KULVA.DAT"), stored);
  EXPECT_NE(fake.ReadFile("KULVA.ERR").find("[DBwrit] Cannot open file [KULVA.DAT].  Aborting"),
            std::string::npos);
  EXPECT_EQ(fake.standardError.text,
            "kultivax: cannot save the game in KULVA.DAT (Permission denied)\n");
}

constexpr const char* kCannotSave =
    "\n\rSORRY!\a Kultivax cannot save the game right now.\n\r"
    "The sysop has been told; please try again later.\n\r";

// The disk fills while a caller plays: the save of his command fails and ends the run, and he is
// told so on his line (once, though the run's closing save fails too) before it ends. A run with
// no caller, the sysop's own run and a run the host is ending tell no one.
TEST(Database, SaveThatFailsDuringPlayTellsTheCaller) {
  struct Case {
    const char* who;
    bool remote;
    bool sysop;
    bool withoutCaller;
    bool hostEnds;
    bool told;
  };
  const Case cases[] = {
      {"a caller at the console", false, false, false, false, true},
      {"a caller on his line", true, false, false, false, true},
      {"the sysop", false, true, false, false, false},
      {"a /REPORT run", false, false, true, false, false},
      {"a run the host ends", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.WriteFile("KULVA.DAT", Bytes(SampleGame()));
    DBread();
    runState.sysopMode = c.sysop;
    runState.withoutCaller = c.withoutCaller;
    fake.process.endRequested = c.hostEnds;
    if (c.remote) {
      callerInfo.remote = true;
      callerInfo.lineKind = LineKind::kSerialDevice;
      callerInfo.portNumber = 1;
      OpenPort();
    }
    game.header.turn = 13;
    fake.files.full = {"KULVA.NEW"};
    EXPECT_EQ(ExitStatusOf([] { DBsave(); }), 0) << c.who;
    EXPECT_EQ(ExitStatusOf([] { DBwrit(); }), 0) << c.who;
    const std::string& line = c.remote ? fake.serial.sent : fake.console.output;
    EXPECT_EQ(line.find(kCannotSave) != std::string::npos, c.told) << c.who << ": " << line;
    EXPECT_EQ(line.find(kCannotSave), line.rfind(kCannotSave)) << c.who;
    EXPECT_NE(fake.standardError.text.find("cannot save the game in KULVA.DAT"), std::string::npos)
        << c.who;
  }
}

TEST(Database, SaveThatFailsAtAnyStepKeepsTheOldGame) {
  // The loop has no limit of its own: if a save takes n file operations, passes 1 to n each fail
  // at one of them and pass n + 1 succeeds and breaks out.
  for (int failAt = 1;; ++failAt) {
    FakePlatform fake;
    std::string old = Bytes(SampleGame());
    fake.WriteFile("KULVA.DAT", old);
    DBread();
    game.header.turn = 13;
    std::string saved = Bytes(game);
    runState.gameLoaded = true;
    // Loading has already used some operations. The count restarts here so that failAt numbers the
    // steps of the save alone, and it is set only after DBread so that the load cannot be what
    // fails.
    fake.files.operations = 0;
    fake.files.failAt = failAt;
    int status = ExitStatusOf([] { DBwrit(); });
    std::string after = fake.ReadFile("KULVA.DAT");
    if (status == -1) {
      EXPECT_EQ(after, saved) << failAt;
      break;  // the save went through: every step has been made to fail once
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(after, old) << failAt;
    EXPECT_NE(fake.ReadFile("KULVA.ERR")
                  .find("[DBwrit] Cannot open file [KULVA.DAT].  Aborting\r\n"
                        "[DBwrit] Input/output error\r\n"),
              std::string::npos)
        << failAt;
    EXPECT_FALSE(fake.FileExists("KULVA.NEW")) << failAt;
  }
}

}  // namespace
}  // namespace kx::testing
