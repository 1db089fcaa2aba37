// The game report bulletin. (Placeholder until it lands.)
#include "bulletins/report.h"

namespace kx {

void Report(int) {}

}  // namespace kx
