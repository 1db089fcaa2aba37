// Fuzz target of the DOOR32.SYS reader: the first byte picks the forced speed of the
// configuration, the rest is the drop file. Besides what every reader must leave, a remote
// caller is on the line the host handed over, never on a COMn port; only a socket may come
// without a handle (the run then finds it is none).
#include <cstdint>

#include "fuzz/fuzz_support.h"

using namespace kx::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!FuzzDropFile("DOOR32.SYS", data, size)) return 0;
  const kx::CallerInfo& c = kx::callerInfo;
  bool socket = c.lineKind == kx::LineKind::kTelnetSocket;
  if (c.remote) Require(c.portNumber == kx::kHandedLinePort && (c.lineHandle >= 0 || socket));
  if (!c.remote) Require(c.lineHandle == kx::kNoLineHandle);
  Require(c.screenLines == 24);
  return 0;
}
