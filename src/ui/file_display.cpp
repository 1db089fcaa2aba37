// The text file display. (Placeholder until it lands.)
#include "ui/file_display.h"

namespace kx {

void DISPLAYFILE(const char*, int, int, int) {}

}  // namespace kx
