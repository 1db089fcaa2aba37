// The table from a drop file's name to its format and reader.
#include "session/drop_formats.h"

#include <cstring>

namespace kx {
namespace {

struct DropFormatName {
  const char* pattern;  // the file name in upper case; '#' stands for any run of digits
  DropFormat format;
  DropReader read;
};

constexpr DropFormatName kDropFormats[] = {
    {"DOOR32.SYS", DropFormat::kDoor32Sys, ReadDoor32Sys},
    {"DOOR.SYS", DropFormat::kDoorSys, ReadDoorSys},
    {"DORINFO#.DEF", DropFormat::kDorinfoDef, ReadDorinfoDef},
};

char Upper(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// True when `name` is `pattern` without regard to case; the digits that '#' stood for give
// `node` (held at 32767), none gives 0.
bool NameMatches(const char* name, const char* pattern, std::int16_t& node) {
  long digits = 0;
  for (; *pattern != '\0'; ++pattern) {
    if (*pattern == '#') {
      for (; IsDigit(*name); ++name) digits = digits >= 32767 ? 32767 : digits * 10 + *name - '0';
      continue;
    }
    if (Upper(*name) != *pattern) return false;
    ++name;
  }
  if (*name != '\0') return false;
  node = static_cast<std::int16_t>(digits > 32767 ? 32767 : digits);
  return true;
}

}  // namespace

DropFileChoice ChooseDropFormat(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const DropFormatName& entry : kDropFormats) {
    std::int16_t node = 0;
    if (NameMatches(name, entry.pattern, node)) return {entry.format, entry.read, node};
  }
  return {DropFormat::kCallinfoBbs, ReadCallinfoBbs, 0};
}

}  // namespace kx
