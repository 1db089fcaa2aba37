// DOS text mode over the file table: CR LF and a lone LF read as one line end, a Ctrl-Z ends
// the file, and every line end written is stored as CR LF.
#pragma once

#include <cstddef>

#include "platform/files.h"

namespace kx::platform {

struct TextFile {
  int handle = -1;
  unsigned char buffer[512];
  int position = 0;
  int length = 0;
  bool ended = false;   // the end of the file or a Ctrl-Z was reached
  bool failed = false;  // an operation on the file failed
};

bool OpenText(TextFile& file, const char* path, OpenMode mode);
// Passes over a UTF-8 byte-order mark (EF BB BF) at the start of a file just opened for reading;
// a file that begins otherwise is left as it is.
void SkipUtf8Mark(TextFile& file);
// Reads like fgets: at most size - 1 characters and a zero, stopping after a line end ("\n").
// False when the end of the file comes before any character.
bool ReadTextLine(TextFile& file, char* line, std::size_t size);
// Writes the text, each "\n" as CR LF. False when the write failed.
bool WriteText(TextFile& file, const char* text);
// Closes the file; false when the close or any earlier operation failed.
bool CloseText(TextFile& file);

}  // namespace kx::platform
