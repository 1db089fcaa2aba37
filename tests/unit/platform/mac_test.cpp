// The system's HMAC-SHA256 against the test vectors of RFC 4231 (the keys shorter than, as long
// as and longer than SHA-256's block, the data short and long), and the comparison of two codes.
#include "platform/mac.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::testing {
namespace {

// Reads two digits at a time, so "0102" gives the bytes 1 and 2. An odd last digit is dropped, an
// empty string gives no bytes, and std::stoi throws on a pair such as "zz".
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<std::uint8_t> FromText(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Taking the array by reference keeps its length in the type, so the loop covers exactly kMacSize
// bytes. Each byte gives two lower-case digits, high half first: 0x0b becomes "0b".
std::string ToHex(const std::uint8_t (&mac)[platform::kMacSize]) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : mac) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// The expected code is written in lower-case hex, because it is compared as text with what ToHex
// returns.
struct Vector {
  const char* name;
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> data;
  const char* mac;
};

// Keys of 4 to 25 bytes are padded to SHA-256's 64-byte block; the 131-byte ones exceed it and are
// hashed first.
TEST(HmacSha256, GivesTheCodesOfRfc4231) {
  const Vector vectors[] = {
      {"case 1", std::vector<std::uint8_t>(20, 0x0b), FromText("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", FromText("Jefe"), FromText("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4", FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::vector<std::uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 6", std::vector<std::uint8_t>(131, 0xaa),
       FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", std::vector<std::uint8_t>(131, 0xaa),
       FromText("This is a test using a larger than block-size key and a larger than block-size "
                "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Vector& vector : vectors) {
    std::uint8_t mac[platform::kMacSize];
    // A failed call must end the test here, since mac starts uninitialised and would be read
    // below.
    ASSERT_TRUE(platform::HmacSha256(vector.key.data(), vector.key.size(), vector.data.data(),
                                     vector.data.size(), mac))
        << vector.name;
    EXPECT_EQ(ToHex(mac), vector.mac) << vector.name;
  }
}

// One bit is flipped at each position in turn, so a comparison that skips any byte, first or last,
// is caught.
TEST(HmacSha256, CodesDifferingInAnyByteAreNotTheSame) {
  std::uint8_t mac[platform::kMacSize];
  std::uint8_t key[32] = {1};
  ASSERT_TRUE(platform::HmacSha256(key, sizeof key, key, sizeof key, mac));
  std::uint8_t other[platform::kMacSize];
  for (std::size_t at = 0; at < platform::kMacSize; ++at) {
    // The fresh copy undoes the flip of the round before, leaving exactly one byte different.
    std::copy(std::begin(mac), std::end(mac), other);
    EXPECT_TRUE(platform::SameMac(mac, other));
    // XOR changes a byte whatever its value, where storing a constant could match it.
    other[at] ^= 0x01;
    EXPECT_FALSE(platform::SameMac(mac, other)) << at;
  }
}

}  // namespace
}  // namespace kx::testing
