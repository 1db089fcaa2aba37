// The winners bulletin: one line per finished game, plain (.BBS) or ANSI (.SCR).
#pragma once

namespace kx {

// Adds the winner's line to the bulletin of the kind (0 plain, else ANSI). With OPT_WEBPAGES the
// ANSI kind's call also writes the winners' web page (.HTM) from the ANSI bulletin.
void WinRpt(int kind, int winner);

}  // namespace kx
