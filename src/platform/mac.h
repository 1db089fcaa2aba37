// The message authentication code that seals the league's packets: HMAC-SHA256, from a
// well-kept library of the system (libsodium on Linux, CNG on Windows), never our own code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::platform {

constexpr std::size_t kMacSize = 32;

// The HMAC-SHA256 of `size` bytes at `bytes` under the key of `keySize` bytes. False when the
// library cannot give one (it could not start); `mac` is then all zeros.
bool HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* bytes,
                std::size_t size, std::uint8_t (&mac)[kMacSize]);

// True when the two codes are the same, compared in a time that does not depend on where they
// differ.
bool SameMac(const std::uint8_t (&a)[kMacSize], const std::uint8_t* b);

}  // namespace kx::platform
