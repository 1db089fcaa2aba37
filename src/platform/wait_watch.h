// What a sleeping door watches on one of its services, as that service says: the descriptor to
// poll and for what, a moment by which what the sleeper waits for will be there, or that it is
// there already. A sleep ends as soon as one of them comes, so a key or a drained line is taken
// at once instead of at the next tick.
#pragma once

#include <cstdint>

namespace kx::platform {

struct WaitWatch {
  int descriptor = -1;  // the descriptor to poll; -1 for none
  bool input = false;   // wake when it can be read (a hang-up or an error shows here too)
  bool output = false;  // wake when it takes more output
  // Wake after this many nanoseconds even without an event; -1 for no such moment.
  std::int64_t dueNanoseconds = -1;
  bool ready = false;  // what the sleeper waits for is here already: do not sleep
};

}  // namespace kx::platform
