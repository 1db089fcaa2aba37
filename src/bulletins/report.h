// The game report bulletin for the BBS: the players and the map, plain (.BBS) or ANSI (.SCR).
#pragma once

#include <string>

#include "game/state.h"

namespace kx {

// The build date the report's heading names beside the revision.
constexpr const char* kReportBuildDate = "Mar 12 1991";

// Writes the bulletin of the kind (0 plain, else ANSI). With OPT_WEBPAGES the ANSI kind's call
// also writes the web page of the report (.HTM), the same picture for a web site.
void Report(int kind);

// The top and bottom of the map frame: double lines with a mark at every tenth column.
std::string FrameLine();

// The glyph of a square in the bulletins: a wall as a block in the ANSI kind and "#" in the
// plain one, "." when empty, else the owner's letter, in lower case when `showEating` is set
// and the germ is eating.
char BulletinGlyph(const BoardCell& cell, bool ansi, bool showEating);

}  // namespace kx
