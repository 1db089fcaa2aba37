// Fuzz target of the configuration file reader: any bytes as the configuration file. The read
// must succeed, never overrun a field, and leave every text field terminated within its size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "session/config.h"
#include "session/dropfile.h"

namespace {

char scratch[] = "/tmp/kultivax-fuzz-XXXXXX";

void LeaveScratchDirectory() {
  std::remove("KULVA.CFG");
  std::remove("KULVA.ERR");
  if (chdir("/") == 0) rmdir(scratch);
}

// Moves into a fresh temporary directory once, so the file and any log stay out of the way.
void EnterScratchDirectory() {
  static bool entered = false;
  if (entered) return;
  if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
  std::atexit(LeaveScratchDirectory);
  entered = true;
}

void WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

bool IsTableSpeed(std::int16_t baud) {
  for (std::int16_t speed : kx::BaudTable)
    if (speed == baud) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  WriteInput("KULVA.CFG", data, size);
  kx::ResetDoorConfig();
  kx::ResetCallerInfo();
  Require(kx::CFGread("KULVA.CFG"));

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
