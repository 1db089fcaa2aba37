// The files a game directory holds, written as a sysop and a BBS would write them, and a
// temporary game directory for the tests that run the real program.
#pragma once

#include <string>
#include <vector>

#include "game/state.h"

namespace kx::testing {

// The lines joined, each followed by `end`.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n");

// The settings of KULVA.CFG that tests vary; the other lines are fixed.
struct ConfigSettings {
  int playsPerDay = -1;
  int doorMinutes = 15;
  const char* options = "0";
  int maxTurns = -1;
  const char* bbsName = "Test BBS";
  const char* reportBase = "KULVARPT";
  const char* winnersBase = "KULVAWIN";
};
std::string ConfigFileText(const ConfigSettings& settings);

// The lines of a drop file that tests vary; its other lines hold 0.
struct CallerSettings {
  const char* name = "Smith";
  int minutesLeft = 40;
  const char* colour = "COLOR";
  bool remote = false;
  const char* port = "COM1";
  int node = 0;  // above 0: the file goes on to line 35, the node
};
std::string DropFileText(const CallerSettings& caller);

// The lines of a 52-line DOOR.SYS (LF line ends) that tests vary; its other lines hold 0. The
// name is both the real name of line 10 and the alias of line 36.
struct DoorSysSettings {
  const char* port = "COM1:";
  const char* baud = "38400";
  const char* node = "1";
  const char* name = "Dora Sys";
};
std::string DoorSysFileText(const DoorSysSettings& caller);

// The bytes of KULVA.DAT holding the game.
std::string DatabaseBytes(const GameState& state);

// Makes a fresh directory in the system's temporary directory (/tmp), named `prefix` and a
// random part; aborts when none can be made.
std::string MakeTempDirectory(const std::string& prefix);

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempGameDirectory {
 public:
  TempGameDirectory();
  ~TempGameDirectory();
  TempGameDirectory(const TempGameDirectory&) = delete;
  TempGameDirectory& operator=(const TempGameDirectory&) = delete;

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kx::testing
