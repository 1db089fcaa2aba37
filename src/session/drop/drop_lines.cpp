// Lines that several drop file formats share.
#include "session/drop/drop_lines.h"

#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"
#include "session/config.h"
#include "session/line_reader.h"

namespace kx {
namespace {

constexpr std::size_t kPortWordLength = 4;

// Appends `text` to the `length` characters of `name`, cut to size - 1 characters.
void Append(char* name, std::size_t size, std::size_t& length, const char* text) {
  // The caller keeps `length` between calls, so successive pieces follow one another; the last
  // byte stays free for the terminator.
  for (; *text != '\0' && length + 1 < size; ++text) name[length++] = *text;
  name[length] = '\0';
}

// `text` without the blanks before and after it: its first character and its length.
const char* Trimmed(const char* text, std::size_t& length) {
  while (*text == ' ') ++text;
  length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return text;
}

}  // namespace

// A count of 0 or less reads nothing and returns true, so a chain of readers goes on.
bool SkipLines(platform::TextFile& file, int count) {
  for (int i = 0; i < count; ++i)
    if (!SkipLine(file)) return false;
  return true;
}

bool ReadPortLine(platform::TextFile& file, CallerInfo& caller) {
  if (!ReadLineAsWord(file, caller.portName, kPortWordLength + 1)) return false;
  // A word shorter than three characters may leave an earlier word's digit beyond its terminator,
  // so the length is tested first.
  char digit = std::strlen(caller.portName) > 3 ? caller.portName[3] : '\0';
  if (digit >= '0' && digit <= '9') caller.portNumber = static_cast<std::int16_t>(digit - '0');
  return true;
}

bool ReadBaudLine(platform::TextFile& file, CallerInfo& caller) {
  // The line is still consumed, or the readers after it would each be one line off.
  if (doorConfig.forcedBaud >= 1) return SkipLine(file);
  // 32 bits hold speeds such as 115200, which a 16-bit number cannot.
  std::int32_t baud = 0;
  if (!ReadLineAsDecimal(file, baud)) return false;
  if (baud > 0) caller.baudRate = baud;
  return true;
}

bool ReadAnsiNumberLine(platform::TextFile& file, bool& ansi) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  std::int16_t graphics = 0;
  if (ReadDecimal(line, graphics)) ansi = graphics >= 1;
  return true;
}

bool NamesAlike(const char* first, const char* last) {
  std::size_t firstLength = 0;
  std::size_t lastLength = 0;
  first = Trimmed(first, firstLength);
  last = Trimmed(last, lastLength);
  // Two blank names both trim to length 0 and count as alike.
  if (firstLength != lastLength) return false;
  for (std::size_t i = 0; i < firstLength; ++i)
    if (platform::LowerAscii(first[i]) != platform::LowerAscii(last[i])) return false;
  return true;
}

void JoinName(char* name, std::size_t size, const char* first, const char* last) {
  if (size == 0) return;
  std::size_t length = 0;
  // This clears `name` before the parts are read, so neither part may lie in the same buffer. With
  // size 6, "ANN" and "LEE" give "ANN L".
  name[0] = '\0';
  bool firstGiven = HasNonBlank(first);
  bool lastGiven = HasNonBlank(last);
  if (firstGiven) Append(name, size, length, first);
  if (firstGiven && lastGiven) Append(name, size, length, " ");
  if (lastGiven) Append(name, size, length, last);
}

}  // namespace kx
