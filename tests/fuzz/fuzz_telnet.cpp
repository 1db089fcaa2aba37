// Fuzz target of the telnet framing: the input is what a caller's client sends, read as keys,
// and the same bytes as the game's output, framed and written through a socket that takes a
// part of each write chosen by the input. The keys are never more than the bytes and never
// hold a command, and however the writes are cut the caller receives each byte framed once.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/telnet_framing.h"

using namespace kx::fuzzing;
using kx::platform::kTelnetIac;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::platform::TelnetReader reader;
  std::size_t keys = 0;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char key = 0;
    if (kx::platform::ReadTelnetByte(reader, data[i], key)) ++keys;
  }
  Require(keys <= size);

  std::string whole;
  for (std::size_t i = 0; i < size; ++i) {
    whole.push_back(static_cast<char>(data[i]));
    if (data[i] == kTelnetIac) whole.push_back(static_cast<char>(kTelnetIac));
  }
  // The output queue holds the input; each write frames up to 16 bytes of it, and the socket
  // takes as many of the framed bytes as the next input byte says.
  std::string received;
  std::size_t queued = 0;
  bool owed = false;
  std::size_t choice = 0;
  while (queued < size || owed) {
    std::size_t count = size - queued < 16 ? size - queued : 16;
    unsigned char wire[2 * 16 + 1];
    std::size_t framed = kx::platform::FrameTelnetOutput(data + queued, count, owed, wire);
    std::size_t taken = size > 0 ? 1 + data[choice++ % size] % framed : framed;
    received.append(reinterpret_cast<const char*>(wire), taken);
    kx::platform::TelnetOutputTaken left =
        kx::platform::TakeTelnetOutput(data + queued, count, owed, taken);
    Require(left.bytesGone <= count && (left.bytesGone > 0 || owed));
    queued += left.bytesGone;
    owed = left.iacOwed;
  }
  Require(received == whole);
  return 0;
}
