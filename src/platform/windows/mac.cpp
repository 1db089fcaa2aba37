// HMAC-SHA256 on Windows: the system's CNG, its SHA-256 provider opened for HMAC.
#include "platform/mac.h"

#include <windows.h>
// bcrypt.h needs the types of windows.h before it.
#include <bcrypt.h>

#include <cstring>

namespace kx::platform {
namespace {

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

bool HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* bytes,
                std::size_t size, std::uint8_t (&mac)[kMacSize]) {
  std::memset(mac, 0, sizeof mac);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                             BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool done = Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, const_cast<PUCHAR>(key),
                                         static_cast<ULONG>(keySize), 0));
  // The bytes go in pieces a ULONG can count.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t at = 0; done && at < size; at += kPiece) {
    std::size_t piece = size - at < kPiece ? size - at : kPiece;
    done = Succeeded(
        BCryptHashData(hash, const_cast<PUCHAR>(bytes + at), static_cast<ULONG>(piece), 0));
  }
  if (done) done = Succeeded(BCryptFinishHash(hash, mac, kMacSize, 0));
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) std::memset(mac, 0, sizeof mac);
  return done;
}

}  // namespace kx::platform
