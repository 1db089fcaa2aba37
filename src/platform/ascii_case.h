// Letters compared without regard to case, as DOS compared names and words: only A to Z have a
// second case, every other byte (code page 437's accented letters too) stands for itself.
#pragma once

#include <cstddef>

namespace kx::platform {

// The lower-case form of an ASCII capital; any other byte as it is.
constexpr char LowerAscii(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// True when the first `count` characters of `a` and `b` (fewer where both end sooner) are the
// same letters without regard to case.
constexpr bool SameIgnoringCase(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// True when `a` and `b` are the same text without regard to case.
constexpr bool SameIgnoringCase(const char* a, const char* b) {
  return SameIgnoringCase(a, b, static_cast<std::size_t>(-1));
}

}  // namespace kx::platform
