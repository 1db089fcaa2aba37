// Who plays at this moment: each run holds a mark for its player in KULVA.WHO beside the game for
// as long as it lasts, and the kernel clears it when the run ends, however it ends.
#pragma once

namespace kx {

constexpr const char* kPlayersOnlineFile = "KULVA.WHO";

// Places this run's mark for the named player; false when a run on another node holds it (he
// plays there now), and nothing is placed. Called while the run holds the game, so that two
// nodes never place one player's mark at once. A marks file that cannot be had places nothing
// and lets him in.
bool MarkPlayerOnline(const char* name);
// True when a run on another node holds the named player's mark.
bool PlaysOnAnotherNode(const char* name);

// The caller already plays on another node: he is told so and goes back to the BBS with nothing
// of the game read or written.
[[noreturn]] void RefusePlayingElsewhere();

}  // namespace kx
