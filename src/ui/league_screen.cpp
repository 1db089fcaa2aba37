// The league table on the caller's screen: the same text as the league bulletins, in colours for
// an ANSI caller, shown page by page as the help text is.
#include "ui/league_screen.h"

#include <cstring>
#include <string>
#include <utility>

#include "bulletins/league_text.h"
#include "session/drop/dropfile.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "ui/file_display.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

LeagueSource& Source() {
  static LeagueSource source;
  return source;
}

bool ReadTable(LeagueTable& table) {
  const LeagueSource& source = Source();
  return source.read ? source.read(table) : ReadLeagueTable(table);
}

// The lines of `text` one by one, a line longer than the buffer in pieces, as a file gives them.
PageLines LinesOf(const std::string& text) {
  return [&text, at = std::size_t{0}](char* line, std::size_t size) mutable {
    if (at >= text.size() || size < 2) return false;
    std::size_t end = text.find('\n', at);
    std::size_t length = (end == std::string::npos ? text.size() : end + 1) - at;
    if (length > size - 1) length = size - 1;
    std::memcpy(line, text.data() + at, length);
    line[length] = '\0';
    at += length;
    return true;
  };
}

}  // namespace

bool LeagueOffered() {
  const LeagueSource& source = Source();
  return source.configured ? source.configured() : LeagueConfigured();
}

bool ShowLeague() {
  ShowActivity("League Table", nullptr);
  LeagueTable table;
  if (!ReadTable(table)) {
    OUTPT("\x1b[23;H\x1b[K No league standings have arrived yet. \x1b[0;1m");
    PressAnyKey();
    return false;
  }
  std::string text = LeagueText(table, callerInfo.ansi);
  ShowPages(LinesOf(text), true);
  return true;
}

void UseLeagueSource(LeagueSource source) {
  Source() = std::move(source);
}

}  // namespace kx
