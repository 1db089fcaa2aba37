// A text file shown to the caller page by page.
#pragma once

namespace kx {

void DISPLAYFILE(const char* fileName, int complete, int ansiExt, int numbered);

}  // namespace kx
