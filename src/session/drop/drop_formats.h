// The drop file formats the door reads, told apart by the file's name, and one reader for each;
// every reader fills the same CallerInfo from its own layout of numbered lines.
#pragma once

#include <cstdint>

#include "platform/text_file.h"
#include "session/drop/dropfile.h"

namespace kx {

enum class DropFormat { kCallinfoBbs, kDoor32Sys, kDoorSys, kDorinfoDef };

// A line of a drop file that the door cannot serve a caller by: the run is refused.
struct DropRefusal {
  int line = 0;                   // the line's number, 0 when nothing is refused
  const char* setting = nullptr;  // what the line gives, as "comm type"
  const char* known = nullptr;    // the values the door knows, as "0 (local), 1 (serial) ..."
  char value[24] = "";            // the line's first word, cut, its control characters as '?'
};

// Reads the lines of one format from the start of `file` into `caller`, stopping at the end of
// the file, so the lines a short file lacks leave their fields as they were. A speed line is
// passed over when the configuration forces a speed. The name is left empty when the file
// gives none. A line no caller can be served by is told in `refusal`.
using DropReader = void (*)(platform::TextFile& file, CallerInfo& caller, DropRefusal& refusal);

void ReadCallinfoBbs(platform::TextFile& file, CallerInfo& caller, DropRefusal& refusal);
void ReadDoor32Sys(platform::TextFile& file, CallerInfo& caller, DropRefusal& refusal);
void ReadDoorSys(platform::TextFile& file, CallerInfo& caller, DropRefusal& refusal);
void ReadDorinfoDef(platform::TextFile& file, CallerInfo& caller, DropRefusal& refusal);

struct DropFileChoice {
  DropFormat format;
  DropReader read;
  std::int16_t nameNode;  // the node of the name (DORINFO3.DEF is node 3), else 0
};

// The format of the drop file at `path`, told by the last part of the path without regard to
// case: CALLINFO.BBS, DOOR32.SYS, DOOR.SYS, and DORINFO.DEF with or without a node before the
// dot, in digits (DORINFO12.DEF is node 12) or as one letter that counts on from 9 as the
// hexadecimal digits do (DORINFOA.DEF is node 10, DORINFOF.DEF node 15, DORINFOZ.DEF node 35).
// False for every other name.
bool ChooseDropFormat(const char* path, DropFileChoice& choice);

// The format of a drop file whose name tells none, told by its first two line pieces (the line
// ends kept): a DOOR32.SYS begins with its comm type 0 to 2 and a handle, each a line holding a
// number alone; a DOOR.SYS with its port "COMn:" (or "COMn"); a CALLINFO.BBS with a name and a
// speed index. False when the lines are none of these.
bool RecognizeDropFormat(const char* line1, const char* line2, DropFileChoice& choice);

}  // namespace kx
