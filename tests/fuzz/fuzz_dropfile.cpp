// Fuzz target of the drop file reader: the first byte picks the forced speed of the
// configuration, the rest is the drop file. The read must succeed, never overrun a field, and
// leave a caller the rest of the door can serve.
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
  std::remove("CALLINFO.BBS");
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

bool IsTableSpeed(std::int16_t baud) {
  for (std::int16_t speed : kx::BaudTable)
    if (speed == baud) return true;
  return false;
}

// No forced speed, none by a zero, and two forced speeds that leave the drop file's line unread.
constexpr std::int16_t kForcedSpeeds[4] = {-1, 0, 1200, 4800};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnterScratchDirectory();
  WriteInput("CALLINFO.BBS", data + 1, size - 1);
  kx::ResetDoorConfig();
  kx::ResetCallerInfo();
  kx::doorConfig.forcedBaud = kForcedSpeeds[data[0] % 4];
  Require(kx::BBSread());

  const kx::CallerInfo& c = kx::callerInfo;
  Require(std::memchr(c.callerName, '\0', sizeof c.callerName) != nullptr);
  Require(std::memchr(c.portName, '\0', sizeof c.portName) != nullptr);
  Require(std::strlen(c.portName) >= 1 && std::strlen(c.portName) <= 4);
  Require(IsTableSpeed(c.baudRate));
  if (kx::doorConfig.forcedBaud >= 1) Require(c.baudRate == 2400);  // the speed line is unread
  Require(c.portNumber >= 0 && c.portNumber <= 9);
  Require(!c.remote || c.portNumber != 0);
  return 0;
}
