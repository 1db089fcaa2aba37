// The life of a game and its player slots: a new game with its walls, a caller's slot, and the
// ranking that finds the leader.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace kx {

// The numbers of the configuration's game-parameter line, ranges applied.
struct GameParams {
  std::int16_t feedings;
  std::int16_t radiation;
  std::int16_t vaccines;
  std::int16_t placeHolder;
  std::int16_t winThreshold;
};

// Every slot of a new game starts with this many germs in reserve.
constexpr std::int16_t kStartingReserve = 15;
// The `reserved` word of a slot that has been given to a player.
constexpr std::uint16_t kSlotTaken = 0x4000;
// A new game places this many walls when the sysop asks for walls.
constexpr int kWallCount = 10;

// Reads the parameter line; `previousThreshold` stands when the line has no fifth number.
GameParams ReadGameParams(const char* line, std::int16_t previousThreshold);

// The game parameters of configuration line 12 that a new game reads: five numbers, the
// feedings, radiation units and vaccines (each 0 to 999, else 2), a place holder and the win
// threshold (100 to 200, else 100).
constexpr int kGameParamCount = 5;
constexpr std::int16_t kResourceMost = 999;
constexpr std::int16_t kResourceDefault = 2;
constexpr std::int16_t kThresholdLeast = 100;
constexpr std::int16_t kThresholdMost = 200;

// Today's date and the present time of day in the layouts the game header stores.
DateStamp DateStampNow();
TimeOfDay TimeStampNow();

// Replaces the game in memory with a new one (not written).
void NewGame();
// Compares a stored name with a caller's name without regard to case, as the game tells its
// players apart. Only as much of the caller's name counts as a slot can hold, so an over-long
// name still finds the slot it was given.
bool SamePlayerName(const char* stored, const char* name);
// Finds or admits the named person; false when the game is full.
bool FindPlayer(const char* name);
// True when `slot` is a used slot that holds the named person.
bool IsPlayerAt(int slot, const char* name);
// Sorts the used slots by total into `order` and returns the leader's slot (kNoPlayer when the
// game has no players).
int RankPlayers(std::int16_t* order);

}  // namespace kx
