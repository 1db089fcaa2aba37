// The game database KULVA.DAT: 4100 bytes, field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/state.h"

namespace kx {

constexpr const char* kDatabaseFile = "KULVA.DAT";
constexpr std::size_t kDatabaseSize = 4100;

// The stored form of a game.
void EncodeGame(const GameState& state, std::uint8_t (&bytes)[kDatabaseSize]);
// Reads a stored game; false when its game number is 0 or its counts or owners are out of range
// (the file is damaged).
bool DecodeGame(const std::uint8_t (&bytes)[kDatabaseSize], GameState& state);

// Loads the game, or makes and saves a new one when there is no database. A damaged database
// ends the run without saving.
void DBread();
// Writes the game whole through a temporary file. False when that fails, having said why on
// standard error and in the log; the stored game is then as it was.
bool SaveGame();
// SaveGame, ending the run when it fails.
void DBwrit();
// DBwrit without naming itself on the status screen: the save that ends each transaction.
void DBsave();
// Once the game is loaded: reads KULVA.DAT again when another node has saved it since this run
// last read or saved it, without naming itself on the status screen. A game that another run
// turned or replaced clears this run's marks. A damaged database ends the run as DBread does.
// True when it took another run's game.
bool DBrefresh();
// Before a run that will save starts: true when DBwrit will be able to save the game here, that
// is when files can be made in the game directory, the disk has room for a save and an existing
// KULVA.DAT is writable by this process. Otherwise says why on standard error and in the log (when
// the log can be written) and returns false.
bool DBcheck();

}  // namespace kx
