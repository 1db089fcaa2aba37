// The values of one run and the two ways every run ends after its start-up.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace kx {

struct RunState {
  bool sysopMode;
  std::int64_t runStart;  // calendar seconds at the start of the run
  DateStamp startDate;
  TimeOfDay startTime;
  std::int16_t secondsAllowed;
  bool gameLoaded;      // the game has been read or made; until then nothing may be saved
  bool ending;          // SaveAndExit or SessionEnd has begun: nothing may start the ending again
  bool logLockGivenUp;  // the log's lock was waited for in vain: entries no longer wait for it
  bool logFailureTold;  // a log that cannot be written has been named on standard error
  // The bytes this run has put in KULVA.ERR since it made the log (0: it did not make it). A log
  // of just that length holds no other run's lines.
  long logBytesHere;
  bool saveFailureTold;  // the caller has been told that the game cannot be saved
  // "/STDIO": the caller at the console is a caller's line, not the BBS machine's keyboard: his
  // keys time out as a remote caller's do and his allowance ends the run while he is idle.
  bool callerOnStdio;
  bool holdsGame;  // a transaction holds the game (KULVA.LCK) now
  // The daily turn is being taken in memory, its texts shown as it goes: a run that ends in the
  // middle of it saves nothing, and the next run takes the whole turn.
  bool turnUnderWay;
  bool withoutCaller;  // a "/REPORT" run: no caller, no line, and no one reading its screen
  long invalidKeys;    // the caller's keys FilterKey has refused in this run
  // The tick in which the sysop's console was last looked at between waits, once it has been.
  bool sysopConsoleLooked;
  std::uint32_t sysopConsoleLookTick;
};

extern RunState runState;

// Writes the game database, then ends the run like SessionEnd. Before the game has been loaded,
// and in the middle of the daily turn, it saves nothing.
[[noreturn]] void SaveAndExit();
// Releases the caller's line, shows "Exiting" and ends the process with status 0.
[[noreturn]] void SessionEnd();

// The whole run, from the command line to the end of the process, on the platform in use.
[[noreturn]] void RunDoor(int argc, char** argv);
// Installs the Linux platform ("/UTF8" shows the console as UTF-8) and runs the door.
[[noreturn]] void StartDoor(int argc, char** argv);

// Sets every record of the process (configuration, caller, run, game, clock marks) to its
// start-up value; tests call it between cases.
void ResetRunRecords();

}  // namespace kx
