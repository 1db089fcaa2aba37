// The league bulletins, written from the league table after each "/LEAGUE": the plain kind
// (KULVALG.BBS) and the ANSI kind (KULVALG.SCR) in the folder of the game report bulletins, each
// made anew, and with web pages on the ANSI kind's web page (KULVALG.HTM) beside them.
#include "bulletins/league_bulletin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/ansi_page.h"
#include "bulletins/bulletin_failure.h"
#include "bulletins/league_text.h"
#include "bulletins/web_page.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "terminal/status_screen.h"

namespace kx {
namespace {

constexpr const char* kLeagueBase = "KULVALG";

// The league bulletins' base name: KULVALG in the folder that the report's base name gives.
struct LeagueBase {
  char name[sizeof doorConfig.reportBase + 8];
};

LeagueBase LeagueBaseName() {
  const char* report = doorConfig.reportBase;
  int length = static_cast<int>(strnlen(report, sizeof doorConfig.reportBase - 1));
  int folder = length;
  while (folder > 0 && report[folder - 1] != '/' && report[folder - 1] != '\\') --folder;
  LeagueBase base;
  std::snprintf(base.name, sizeof base.name, "%.*s%s", folder, report, kLeagueBase);
  return base;
}

void WriteBulletin(const LeagueBase& base, const std::string& text, bool ansi) {
  char fileName[sizeof base.name + 8];
  std::snprintf(fileName, sizeof fileName, "%s%s", base.name, ansi ? ".SCR" : ".BBS");
  platform::TextFile file;
  if (!platform::OpenText(file, fileName, platform::OpenMode::kWrite)) {
    BulletinFailed("League", "open", fileName);
    return;
  }
  platform::WriteText(file, ansi ? "\x1b[=3h\x1b[0;1m\x1b[2J" : "\f");
  platform::WriteText(file, text.c_str());
  // A full disk or a failing device leaves a cut bulletin; the sysop learns of it from the log.
  if (!platform::CloseText(file)) BulletinFailed("League", "write", fileName);
}

void WritePageOf(const LeagueBase& base, const std::string& ansiText) {
  ShowActivity("Web League", nullptr);
  PageFiles files = PageFilesOf(base.name, sizeof base.name);
  PageWrite written = WritePage(files, AnsiBulletinPage("Kultivax League", ansiText));
  if (written == PageWrite::kCannotOpen) BulletinFailed("LeaguePage", "open", files.page);
  if (written == PageWrite::kCannotWrite) BulletinFailed("LeaguePage", "write", files.page);
}

}  // namespace

void WriteLeagueBulletins(const LeagueTable& table) {
  ShowActivity("League Report", nullptr);
  LeagueBase base = LeagueBaseName();
  WriteBulletin(base, LeagueText(table, false), false);
  std::string ansiText = LeagueText(table, true);
  WriteBulletin(base, ansiText, true);
  if (doorConfig.options & OPT_WEBPAGES) WritePageOf(base, ansiText);
}

}  // namespace kx
