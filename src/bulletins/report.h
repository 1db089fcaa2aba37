// The game report bulletin for the BBS: the players and the map, plain (.BBS) or ANSI (.SCR).
#pragma once

namespace kx {

void Report(int kind);

}  // namespace kx
