// The game's lasting state (header, board, player table) and the values of the run kept beside
// it: the current player and the squares acted on in this run.
#pragma once

#include <cstdint>

namespace kx {

constexpr int kRows = 15;
constexpr int kCols = 41;
constexpr int kSlots = 27;
constexpr int kNoOwner = -1;
constexpr int kNoPlayer = -1;

constexpr std::uint16_t CELL_WALL = 0x04;
constexpr std::uint16_t CELL_EATING = 0x08;
constexpr std::uint16_t CELL_RADIATED = 0x10;
constexpr std::uint16_t CELL_VACCINATED = 0x20;
constexpr std::uint16_t CELL_FED = 0x40;
constexpr std::uint16_t CELL_DOOMED = 0x80;

// The date as DOS reports it.
struct DateStamp {
  std::int16_t year;
  std::uint8_t day;
  std::uint8_t month;
};

// The time of day as DOS reports it.
struct TimeOfDay {
  std::uint8_t minute;
  std::uint8_t hour;
  std::uint8_t hundredths;
  std::uint8_t second;
};

struct GameHeader {
  float version;
  std::int16_t gameNumber;
  std::int16_t turn;
  std::int16_t playerCount;
  DateStamp lastMaintDate;
  TimeOfDay lastMaintTime;
  std::int16_t winThreshold;
};

struct BoardCell {
  std::uint16_t flags;
  std::int16_t owner;
};

constexpr int kNameSize = 32;
constexpr int kDateTextSize = 12;

struct PlayerRecord {
  char name[kNameSize];
  char lastPlayed[kDateTextSize];
  std::int16_t onboard;
  std::int16_t reserve;
  std::int16_t total;
  std::int16_t playsLeft;
  std::int16_t feedings;
  std::int16_t vaccines;
  std::int16_t radiation;
  std::uint16_t reserved;
};

struct GameState {
  GameHeader header;
  BoardCell board[kRows][kCols];
  PlayerRecord players[kSlots];
};

// The one game of the process.
extern GameState game;
// The slot of the person playing this run, kNoPlayer while there is none.
extern std::int16_t currentPlayer;
// The feed, vaccine and radiate bits set on each square during this run; never stored.
extern std::uint16_t ActionMarks[kRows][kCols];

// The revision the program writes into a new game's header: the float value of "0.71".
constexpr float kRevisionValue = 0.71f;
constexpr const char* kRevisionText = "0.71";

// The program's name and its notice line, shown on the status screen, the title and the game
// report.
constexpr const char* kProgramName = "KULVA";
constexpr const char* kNoticeLine =
    "Kultivax, a germ-war door for bulletin-board systems. Free to play.";

// A player's letter: "A" for slot 0 up to "Z", and "[" for slot 26.
inline char PlayerLetter(int slot) {
  return static_cast<char>('A' + slot);
}
// The lower-case form that marks an eating germ: "a" up to "z", and "{".
inline char EatingLetter(int slot) {
  return static_cast<char>('a' + slot);
}

// Sets the game state and the run's marks to their values at start-up.
void ResetGameRecords();

}  // namespace kx
