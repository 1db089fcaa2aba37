// Standard error: where a run that cannot start says why, in one line, for whoever started the
// door (the sysop at his shell, a BBS's log of its doors). It is neither the caller's line nor
// the event log.
#pragma once

namespace kx::platform {

class StandardError {
 public:
  virtual ~StandardError() = default;
  // Writes the text and a line end in one piece; a standard error that is gone drops them.
  virtual void WriteLine(const char* text) = 0;
};

}  // namespace kx::platform
