// Fuzz target of the drop file reader: the first byte picks the forced speed of the
// configuration, the rest is the drop file. The read must succeed, never overrun a field, and
// leave a caller the rest of the door can serve.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "session/config.h"
#include "session/dropfile.h"

using namespace kx::fuzzing;

namespace {

// No forced speed, none by a zero, and two forced speeds that leave the drop file's line unread.
constexpr std::int16_t kForcedSpeeds[4] = {-1, 0, 1200, 4800};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnterScratchDirectory("CALLINFO.BBS");
  WriteInput(data + 1, size - 1);
  kx::ResetDoorConfig();
  kx::ResetCallerInfo();
  kx::doorConfig.forcedBaud = kForcedSpeeds[data[0] % 4];
  Require(kx::BBSread());

  const kx::CallerInfo& c = kx::callerInfo;
  Require(Terminated(c.callerName, sizeof c.callerName));
  Require(Terminated(c.portName, sizeof c.portName));
  Require(std::strlen(c.portName) >= 1 && std::strlen(c.portName) <= 4);
  Require(IsTableSpeed(c.baudRate));
  if (kx::doorConfig.forcedBaud >= 1) Require(c.baudRate == 2400);  // the speed line is unread
  Require(c.portNumber >= 0 && c.portNumber <= 9);
  Require(!c.remote || c.portNumber != 0);
  return 0;
}
