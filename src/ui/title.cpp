// The title screen. (Placeholder until it lands.)
#include "ui/title.h"

namespace kx {

const std::uint16_t TitleBitmap[7][5] = {};

void TitleScreen() {}

}  // namespace kx
