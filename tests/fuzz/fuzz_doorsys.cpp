// Fuzz target of the DOOR.SYS reader: the first byte picks the forced speed of the
// configuration, the rest is the drop file. Besides what every reader must leave, the caller is
// on the port of the file or at the console, never on a line handed over.
#include <cstdint>

#include "fuzz/fuzz_support.h"

using namespace kx::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!FuzzDropFile("DOOR.SYS", data, size)) return 0;
  Require(kx::callerInfo.lineHandle == kx::kNoLineHandle);
  return 0;
}
