// The comparison of two message authentication codes, the same on every system.
#include "platform/mac.h"

namespace kx::platform {

bool SameMac(const std::uint8_t (&a)[kMacSize], const std::uint8_t* b) {
  std::uint8_t differ = 0;
  for (std::size_t i = 0; i < kMacSize; ++i)
    differ = static_cast<std::uint8_t>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

}  // namespace kx::platform
