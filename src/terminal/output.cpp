// Terminal output. (Placeholder: the local path only, until the output layer lands.)
#include "terminal/output.h"

#include <cstring>

#include "platform/platform.h"

namespace kx {

void OUTPT(const char* text) { platform::Sys().console->Write(text, std::strlen(text)); }

void OUTclr() {}

}  // namespace kx
