// The league file read line by line: "Key value", keys in any case, ';' starting a comment at
// the start of a line or after a blank. Everything wrong is named with its line, and the league
// is off for the run rather than played on a half-read file.
#include "league/league_file.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/line_reader.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

constexpr std::size_t kLeagueLineSize = 512;

// Says what is wrong with the league file on standard error and in the log.
bool Refuse(const char* what) {
  char line[kLeagueLineSize + 128];
  std::snprintf(line, sizeof line, "kultivax: %s: %s; the league is off for this run", kLeagueFile,
                what);
  platform::Sys().standardError->WriteLine(line);
  std::snprintf(line, sizeof line, "[LEAGUE] %s: %s", kLeagueFile, what);
  LogEvent(line);
  return false;
}

// "line 7: unknown key Colour", or without a key "line 7: a line too long".
bool RefuseAt(int number, const char* key, const char* problem) {
  char what[kLeagueLineSize + 64];
  std::snprintf(what, sizeof what, "line %d: %s%s%s", number, problem, key[0] ? " " : "", key);
  return Refuse(what);
}

// Cuts a comment and the blanks at the end off `line`.
void CutComment(char* line) {
  for (char* at = line; *at != '\0'; ++at) {
    if (*at == ';' && (at == line || *(at - 1) == ' ' || *(at - 1) == '\t')) {
      *at = '\0';
      break;
    }
  }
  std::size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' ||
                        line[length - 1] == '\r' || line[length - 1] == '\n'))
    line[--length] = '\0';
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// A name callers will see, through the drop files' filter of control characters.
bool ReadShownName(const char* value, char* field, std::size_t size) {
  char piece[kLinePiece] = {};
  std::snprintf(piece, sizeof piece, "%s\n", value);
  CopyNameLine(field, size, piece);
  return HasNonBlank(field);
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Exactly 64 hexadecimal digits.
bool ReadKey(const char* text, std::uint8_t (&key)[kLinkKeySize]) {
  for (std::size_t i = 0; i < kLinkKeySize; ++i) {
    int high = HexDigit(text[2 * i]);
    int low = high < 0 ? -1 : HexDigit(text[2 * i + 1]);
    if (low < 0) return false;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return text[2 * kLinkKeySize] == '\0';
}

// A folder without the separators at its end (but the root itself).
bool ReadFolder(const char* value, std::string& folder) {
  folder = value;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return !folder.empty();
}

// The next word of `text` into `word`, advancing `text` past it.
bool NextWord(const char*& text, char* word, std::size_t size) {
  text = SkipBlanks(text);
  std::size_t length = 0;
  while (*text != '\0' && *text != ' ' && *text != '\t') {
    if (length + 1 >= size) return false;
    word[length++] = *text++;
  }
  word[length] = '\0';
  return length > 0;
}

// "Member <address> <key> <name...>".
bool ReadMember(const char* value, LeagueLink& link) {
  char word[2 * kLinkKeySize + 2];
  if (!NextWord(value, word, sizeof word) || !ParseFtnAddress(word, link.address)) return false;
  if (!NextWord(value, word, sizeof word) || !ReadKey(word, link.key)) return false;
  return ReadShownName(SkipBlanks(value), link.name, sizeof link.name);
}

// What the lines have given so far.
struct FileSeen {
  bool league = false;
  bool bbs = false;
  bool address = false;
  bool outbound = false;
  bool inbound = false;
  bool coordinator = false;
  bool key = false;
  LeagueLink coordinatorLink{};
};

// Takes one "Key value" line; false, having said why, when it cannot.
bool TakeLine(const char* key, const char* value, int number, LeagueConfig& config,
              FileSeen& seen) {
  auto is = [key](const char* name) { return platform::SameIgnoringCase(key, name); };
  bool read = false;
  if (is("League")) {
    read = seen.league = ReadShownName(value, config.leagueName, sizeof config.leagueName);
  } else if (is("BBS")) {
    read = seen.bbs = ReadShownName(value, config.bbsName, sizeof config.bbsName);
  } else if (is("Address")) {
    read = seen.address = ParseFtnAddress(value, config.address);
  } else if (is("Outbound")) {
    read = seen.outbound = ReadFolder(value, config.outbound);
  } else if (is("Inbound")) {
    read = seen.inbound = ReadFolder(value, config.inbound);
  } else if (is("Coordinator")) {
    read = seen.coordinator = ParseFtnAddress(value, seen.coordinatorLink.address);
  } else if (is("Key")) {
    read = seen.key = ReadKey(value, seen.coordinatorLink.key);
  } else if (is("Member")) {
    LeagueLink link{};
    read = ReadMember(value, link);
    if (read) config.links.push_back(link);
  } else {
    return RefuseAt(number, key, "unknown key");
  }
  return read || RefuseAt(number, key, "cannot read the value of");
}

// The keys every league file needs, and the links of one role or the other.
bool CheckComplete(LeagueConfig& config, FileSeen& seen) {
  const std::pair<bool, const char*> needed[] = {{seen.league, "League"},
                                                 {seen.bbs, "BBS"},
                                                 {seen.address, "Address"},
                                                 {seen.outbound, "Outbound"},
                                                 {seen.inbound, "Inbound"}};
  char what[96];
  for (const auto& [there, key] : needed) {
    if (there) continue;
    std::snprintf(what, sizeof what, "no %s line", key);
    return Refuse(what);
  }
  config.coordinator = !config.links.empty();
  if (config.coordinator && (seen.coordinator || seen.key))
    return Refuse("a coordinator (with Member lines) has no Coordinator or Key line");
  if (config.coordinator) return true;
  if (!seen.coordinator) return Refuse("no Coordinator line, and no Member lines");
  if (!seen.key) return Refuse("no Key line for the link to the coordinator");
  config.links.push_back(seen.coordinatorLink);
  return true;
}

}  // namespace

bool ReadLeagueFile(LeagueConfig& config, bool& missing) {
  config = LeagueConfig{};
  missing = platform::Sys().files->Missing(kLeagueFile);
  if (missing) return false;
  platform::TextFile file;
  if (!platform::OpenText(file, kLeagueFile, platform::OpenMode::kRead))
    return Refuse(platform::Sys().files->LastFailure());
  FileSeen seen;
  bool good = true;
  char line[kLeagueLineSize];
  for (int number = 1; good && platform::ReadTextLine(file, line, sizeof line); ++number) {
    if (std::strchr(line, '\n') == nullptr && !file.ended) {
      good = RefuseAt(number, "", "a line too long");
      break;
    }
    CutComment(line);
    const char* text = SkipBlanks(line);
    char key[32];
    if (*text == '\0') continue;
    if (!NextWord(text, key, sizeof key)) {
      good = RefuseAt(number, "", "an unknown key");
      break;
    }
    good = TakeLine(key, SkipBlanks(text), number, config, seen);
  }
  platform::CloseText(file);
  return good && CheckComplete(config, seen);
}

const LeagueLink* FindLink(const LeagueConfig& config, const FtnAddress& address) {
  for (const LeagueLink& link : config.links)
    if (link.address == address) return &link;
  return nullptr;
}

}  // namespace kx
