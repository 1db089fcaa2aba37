// What the readers' fuzz targets share: a scratch directory for the input file and the log, and
// the checks of what a read leaves behind.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session/config.h"

namespace kx::fuzzing {

inline char scratch[] = "/tmp/kultivax-fuzz-XXXXXX";
inline std::string inputName;

inline void LeaveScratchDirectory() {
  std::remove(inputName.c_str());
  std::remove("KULVA.ERR");
  if (chdir("/") == 0) rmdir(scratch);
}

// Moves into a fresh temporary directory once, so the input file and any log stay out of the
// way; both are removed at the end.
inline void EnterScratchDirectory(const char* input) {
  static bool entered = false;
  if (entered) return;
  inputName = input;
  if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
  std::atexit(LeaveScratchDirectory);
  entered = true;
}

inline void WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(inputName.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

inline void Require(bool holds) {
  if (!holds) std::abort();
}

inline bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

inline bool IsTableSpeed(std::int16_t baud) {
  for (std::int16_t speed : BaudTable)
    if (speed == baud) return true;
  return false;
}

}  // namespace kx::fuzzing
