// DOS text mode: line ends folded to "\n" on reading and widened to CR LF on writing.
#include "platform/text_file.h"

#include <cstring>

#include "platform/platform.h"

namespace kx::platform {
namespace {

constexpr int kCtrlZ = 0x1A;

// The next byte of the file, or -1 at its end.
int NextByte(TextFile& file) {
  if (file.ended) return -1;
  if (file.position == file.length) {
    long got = Sys().files->Read(file.handle, file.buffer, sizeof file.buffer);
    if (got < 0) file.failed = true;
    if (got <= 0) {
      file.ended = true;
      return -1;
    }
    file.position = 0;
    file.length = static_cast<int>(got);
  }
  int byte = file.buffer[file.position++];
  if (byte == kCtrlZ) {
    file.ended = true;
    return -1;
  }
  return byte;
}

int PeekByte(TextFile& file) {
  int byte = NextByte(file);
  if (byte >= 0) file.position--;
  return byte;
}

// The next character as text mode delivers it: CR LF becomes "\n".
int NextChar(TextFile& file) {
  int byte = NextByte(file);
  if (byte == '\r' && PeekByte(file) == '\n') return NextByte(file);
  return byte;
}

}  // namespace

bool OpenText(TextFile& file, const char* path, OpenMode mode) {
  file = TextFile{};
  file.handle = Sys().files->Open(path, mode);
  return file.handle >= 0;
}

void SkipUtf8Mark(TextFile& file) {
  // The first look fills the buffer from the start of the file, which then holds the mark whole.
  if (PeekByte(file) != 0xEF || file.length - file.position < 3) return;
  const unsigned char* at = file.buffer + file.position;
  if (at[1] == 0xBB && at[2] == 0xBF) file.position += 3;
}

bool ReadTextLine(TextFile& file, char* line, std::size_t size) {
  if (size == 0) return false;
  std::size_t count = 0;
  while (count + 1 < size) {
    int ch = NextChar(file);
    if (ch < 0) break;
    line[count++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  line[count] = '\0';
  return count > 0;
}

bool WriteText(TextFile& file, const char* text) {
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p != '\n' && *p != '\0') continue;
    if (p > start && !Sys().files->Write(file.handle, start, static_cast<std::size_t>(p - start)))
      file.failed = true;
    if (*p == '\0') break;
    if (!Sys().files->Write(file.handle, "\r\n", 2)) file.failed = true;
    start = p + 1;
  }
  return !file.failed;
}

bool CloseText(TextFile& file) {
  if (file.handle < 0) return false;
  bool closed = Sys().files->Close(file.handle);
  file.handle = -1;
  return closed && !file.failed;
}

}  // namespace kx::platform
