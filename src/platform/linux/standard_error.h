// Standard error over its descriptor.
#pragma once

#include "platform/standard_error.h"

namespace kx::platform {

class LinuxStandardError : public StandardError {
 public:
  void WriteLine(const char* text) override;
};

}  // namespace kx::platform
