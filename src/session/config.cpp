// The configuration file reader. (Placeholder until the reader lands.)
#include "session/config.h"

#include <cstring>

namespace kx {

DoorConfig doorConfig;

void ResetDoorConfig() {
  std::memset(&doorConfig, 0, sizeof doorConfig);
  std::strcpy(doorConfig.dropFilePath, "CALLINFO.BBS");
  std::strcpy(doorConfig.reportBase, "KULVARPT");
  std::strcpy(doorConfig.winnersBase, "KULVAWIN");
  std::strcpy(doorConfig.exitScreenFile, "ORVANDE.BYE");
  doorConfig.playsPerDay = -1;
  doorConfig.doorMinutes = 15;
  doorConfig.options = 0;
  std::strcpy(doorConfig.gameParamLine, "0 0 0 0 0 0 0");
  doorConfig.maxTurns = -1;
  doorConfig.forcedBaud = -1;
}

bool CFGread(const char*) { return true; }

}  // namespace kx
