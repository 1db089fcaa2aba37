// The drop file formats the door reads, told apart by the file's name, and one reader for each;
// every reader fills the same CallerInfo from its own layout of numbered lines.
#pragma once

#include <cstdint>

#include "platform/text_file.h"
#include "session/dropfile.h"

namespace kx {

enum class DropFormat { kCallinfoBbs, kDoor32Sys, kDoorSys, kDorinfoDef };

// Reads the lines of one format from the start of `file` into `caller`, stopping at the end of
// the file, so the lines a short file lacks leave their fields as they were. A speed line is
// passed over when the configuration forces a speed. The name is left empty when the file
// gives none.
using DropReader = void (*)(platform::TextFile& file, CallerInfo& caller);

void ReadCallinfoBbs(platform::TextFile& file, CallerInfo& caller);
void ReadDoor32Sys(platform::TextFile& file, CallerInfo& caller);
void ReadDoorSys(platform::TextFile& file, CallerInfo& caller);
void ReadDorinfoDef(platform::TextFile& file, CallerInfo& caller);

struct DropFileChoice {
  DropFormat format;
  DropReader read;
  std::int16_t nameNode;  // the node digits of the name (DORINFO3.DEF is node 3), else 0
};

// The format of the drop file at `path`, told by the last part of the path without regard to
// case: DOOR32.SYS, DOOR.SYS, DORINFO.DEF with or without node digits before the dot, and
// CALLINFO.BBS for every other name.
DropFileChoice ChooseDropFormat(const char* path);

}  // namespace kx
