// The winners bulletin. (Placeholder until it lands.)
#include "bulletins/winners.h"

namespace kx {

void WinRpt(int, int) {}

}  // namespace kx
