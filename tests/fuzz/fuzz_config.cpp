// Fuzz target of the configuration file reader: any bytes as the configuration file. The read
// must succeed, never overrun a field, and leave every text field terminated within its size.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "session/config.h"
#include "session/drop/dropfile.h"

using namespace kx::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory("KULVA.CFG");
  WriteInput(data, size);
  kx::ResetDoorConfig();
  kx::ResetCallerInfo();
  Require(kx::CFGread("KULVA.CFG"));
  std::remove("KULVA.ERR");  // the warnings' log lines; the log would grow run after run

  const kx::DoorConfig& c = kx::doorConfig;
  Require(Terminated(c.bbsName, sizeof c.bbsName));
  Require(Terminated(c.sysopName, sizeof c.sysopName));
  Require(Terminated(c.dropFilePath, sizeof c.dropFilePath));
  Require(Terminated(c.reportBase, sizeof c.reportBase));
  Require(Terminated(c.winnersBase, sizeof c.winnersBase));
  Require(Terminated(c.exitScreenFile, sizeof c.exitScreenFile));
  Require(Terminated(c.gameParamLine, sizeof c.gameParamLine));
  // A word is never empty: a line without one keeps the name it had.
  Require(c.dropFilePath[0] != '\0' && c.exitScreenFile[0] != '\0');
  Require(IsTableSpeed(kx::callerInfo.baudRate));
  return 0;
}
