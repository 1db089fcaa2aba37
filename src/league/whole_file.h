// A league file read whole: a packet from the inbound or the league's store beside the game,
// its size never trusted beyond what such a file can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx {

enum class WholeFileRead {
  kRead,        // `bytes` holds the whole file
  kUnopened,    // the file cannot be opened; the system's reason is its LastFailure
  kTooLong,     // longer than `sizeMost`: nothing of it was read
  kUnreadable,  // its size or its bytes cannot be had
};

WholeFileRead ReadWholeFile(const char* path, std::size_t sizeMost,
                            std::vector<std::uint8_t>& bytes);

}  // namespace kx
