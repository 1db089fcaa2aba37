// HMAC-SHA256 on Linux: libsodium's crypto_auth_hmacsha256, which takes a key of any length.
#include "platform/mac.h"

#include <sodium.h>

#include <cstring>

namespace kx::platform {

bool HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* bytes,
                std::size_t size, std::uint8_t (&mac)[kMacSize]) {
  std::memset(mac, 0, sizeof mac);
  if (sodium_init() < 0) return false;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key, keySize);
  crypto_auth_hmacsha256_update(&state, bytes, size);
  crypto_auth_hmacsha256_final(&state, mac);
  sodium_memzero(&state, sizeof state);
  return true;
}

}  // namespace kx::platform
