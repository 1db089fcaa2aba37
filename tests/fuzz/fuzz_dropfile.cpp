// Fuzz target of the CALLINFO.BBS reader: the first byte picks the forced speed of the
// configuration, the rest is the drop file. Besides what every reader must leave, the speed is
// one of the door's table.
#include <cstdint>

#include "fuzz/fuzz_support.h"

using namespace kx::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!FuzzDropFile("CALLINFO.BBS", data, size)) return 0;
  Require(IsTableSpeed(kx::callerInfo.baudRate));
  Require(kx::callerInfo.lineHandle == kx::kNoLineHandle);
  return 0;
}
