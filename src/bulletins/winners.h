// The winners bulletin: one line per finished game, plain (.BBS) or ANSI (.SCR).
#pragma once

namespace kx {

void WinRpt(int kind, int winner);

}  // namespace kx
