// Standard error over its handle.
#pragma once

#include "platform/standard_error.h"

namespace kx::platform {

class WindowsStandardError : public StandardError {
 public:
  void WriteLine(const char* text) override;
};

}  // namespace kx::platform
