// The table from a drop file's name to its format and reader, and the marks by which the first
// lines of a file under another name tell its format.
#include "session/drop/drop_formats.h"

#include <cstring>

#include "session/line_reader.h"

namespace kx {
namespace {

struct DropFormatName {
  const char* pattern;  // the file name in upper case; '#' stands for a node, or for none
  DropFormat format;
  DropReader read;
};

constexpr DropFormatName kDropFormats[] = {
    {"CALLINFO.BBS", DropFormat::kCallinfoBbs, ReadCallinfoBbs},
    {"DOOR32.SYS", DropFormat::kDoor32Sys, ReadDoor32Sys},
    {"DOOR.SYS", DropFormat::kDoorSys, ReadDoorSys},
    {"DORINFO#.DEF", DropFormat::kDorinfoDef, ReadDorinfoDef},
};

constexpr std::int16_t kMostNode = 32767;
// The node of a letter: A (or a) follows node 9 as the hexadecimal digits do.
constexpr std::int16_t kFirstLetterNode = 10;

char Upper(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

bool IsLetter(char ch) {
  return Upper(ch) >= 'A' && Upper(ch) <= 'Z';
}

// The node at `name`, moved past: a run of digits (held at 32767), one letter (A is 10, Z 35),
// or nothing, which is node 0.
std::int16_t ReadNameNode(const char*& name) {
  if (IsLetter(*name)) return static_cast<std::int16_t>(kFirstLetterNode + Upper(*name++) - 'A');
  long node = 0;
  for (; IsDigit(*name); ++name) node = node >= kMostNode ? kMostNode : node * 10 + *name - '0';
  return static_cast<std::int16_t>(node > kMostNode ? kMostNode : node);
}

// True when `name` is `pattern` without regard to case; the node that '#' stood for is `node`.
bool NameMatches(const char* name, const char* pattern, std::int16_t& node) {
  std::int16_t found = 0;
  for (; *pattern != '\0'; ++pattern) {
    if (*pattern == '#') {
      found = ReadNameNode(name);
      continue;
    }
    if (Upper(*name) != *pattern) return false;
    ++name;
  }
  if (*name != '\0') return false;
  node = found;
  return true;
}

// True when `text` holds nothing but white space.
bool IsBlankRest(const char* text) {
  return *SkipWhite(text) == '\0';
}

// A line that holds a decimal number and nothing else but white space: its value.
bool IsNumberLine(const char* line, std::int32_t& value) {
  if (!ReadDecimal(line, value)) return false;
  line = SkipWhite(line);
  if (*line == '-' || *line == '+') ++line;
  while (IsDigit(*line)) ++line;
  return IsBlankRest(line);
}

// "COMn:" or "COMn" in any case, n a run of digits, alone on the line.
bool IsPortLine(const char* line) {
  line = SkipWhite(line);
  if (Upper(line[0]) != 'C' || Upper(line[1]) != 'O' || Upper(line[2]) != 'M') return false;
  line += 3;
  if (!IsDigit(*line)) return false;
  while (IsDigit(*line)) ++line;
  if (*line == ':') ++line;
  return IsBlankRest(line);
}

DropFileChoice ChoiceOf(DropFormat format) {
  for (const DropFormatName& entry : kDropFormats)
    if (entry.format == format) return {entry.format, entry.read, 0};
  return {DropFormat::kCallinfoBbs, ReadCallinfoBbs, 0};
}

}  // namespace

bool ChooseDropFormat(const char* path, DropFileChoice& choice) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const DropFormatName& entry : kDropFormats) {
    std::int16_t node = 0;
    if (NameMatches(name, entry.pattern, node)) {
      choice = {entry.format, entry.read, node};
      return true;
    }
  }
  return false;
}

bool RecognizeDropFormat(const char* line1, const char* line2, DropFileChoice& choice) {
  std::int32_t commType = -1;
  std::int32_t handle = 0;
  std::int32_t speedIndex = 0;
  if (IsNumberLine(line1, commType) && commType >= 0 && commType <= 2 &&
      IsNumberLine(line2, handle)) {
    choice = ChoiceOf(DropFormat::kDoor32Sys);
  } else if (IsPortLine(line1)) {
    choice = ChoiceOf(DropFormat::kDoorSys);
  } else if (!IsBlankRest(line1) && ReadDecimal(line2, speedIndex)) {
    choice = ChoiceOf(DropFormat::kCallinfoBbs);
  } else {
    return false;
  }
  return true;
}

}  // namespace kx
