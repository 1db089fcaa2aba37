// The sysop's settings of the door, read once a run from the positional configuration file.
#pragma once

#include <cstdint>

namespace kx {

constexpr std::uint16_t OPT_FEED = 0x0001;
constexpr std::uint16_t OPT_VACCINE = 0x0002;
constexpr std::uint16_t OPT_RADIATE = 0x0004;
constexpr std::uint16_t OPT_WALLS = 0x0008;
constexpr std::uint16_t OPT_SHOWALL = 0x0010;
constexpr std::uint16_t OPT_LOGCALLS = 0x0020;
// The report and winners bulletins are also written as web pages (.HTM).
constexpr std::uint16_t OPT_WEBPAGES = 0x0040;

// Line speeds by the index a drop file gives.
constexpr std::int16_t BaudTable[5] = {2400, 300, 1200, 9600, 19200};

struct DoorConfig {
  char bbsName[72];
  char sysopName[32];
  char dropFilePath[80];
  char reportBase[80];
  char winnersBase[80];
  char exitScreenFile[80];
  std::int16_t playsPerDay;
  std::int16_t doorMinutes;
  std::uint16_t options;
  char gameParamLine[100];
  std::int16_t maxTurns;
  std::int16_t forcedBaud;
};

extern DoorConfig doorConfig;

// Sets every field to its start-up value.
void ResetDoorConfig();

// Reads the configuration file at `path`. False (with the reason logged) when it cannot be opened.
bool CFGread(const char* path);

}  // namespace kx
