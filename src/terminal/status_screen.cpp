// The sysop status screen. (Placeholder until it lands.)
#include "terminal/status_screen.h"

namespace kx {

void DrawSysopScreen() {}

void ShowActivity(const char*, const char*) {}

}  // namespace kx
