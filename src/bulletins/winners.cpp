// The winners bulletin, the BBS's running list of finished games: a heading when the file is
// made, then one line per recycled game with its number, the day it ended, the winner's germs
// and his name. The plain kind (.BBS) and the ANSI kind (.SCR) are kept by separate calls.
#include "bulletins/winners.h"

#include <cstdio>
#include <cstring>

#include "bulletins/bulletin_failure.h"
#include "bulletins/winners_page.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

using platform::OpenMode;
using platform::TextFile;

bool BulletinExists(const char* fileName) {
  TextFile file;
  if (!platform::OpenText(file, fileName, OpenMode::kRead)) return false;
  platform::CloseText(file);
  return true;
}

// Opens the bulletin at its end. A bulletin that was not there is made; `made` tells whether
// the file is new and so still wants its heading. False when it cannot be opened.
bool OpenBulletin(TextFile& file, const char* fileName, bool& made) {
  made = false;
  if (BulletinExists(fileName)) {
    if (platform::OpenText(file, fileName, OpenMode::kAppend)) return true;
    BulletinFailed("WinRpt", "append", fileName);
    return false;
  }
  // Made by appending rather than emptying, so a list that was there after all (the look
  // before failed for another reason) keeps its winners; only an empty file gets a heading.
  if (!platform::OpenText(file, fileName, OpenMode::kAppend)) {
    BulletinFailed("WinRpt", "create", fileName);
    return false;
  }
  made = platform::Sys().files->Size(file.handle) == 0;
  return true;
}

void WriteHeading(TextFile& file, bool ansi, const char* date) {
  char line[kTextBufferSize];
  if (ansi) platform::WriteText(file, "\x1b[=3h\x1b[0;1m\x1b[2J\x1b[1;31m");
  std::snprintf(line, sizeof line, "Kultivax Winners Report  (Starting %s)", date);
  platform::WriteText(file, line);
  if (ansi) platform::WriteText(file, "\x1b[0;1m");
  platform::WriteText(file, "\n\n");
}

void WriteEntry(TextFile& file, bool ansi, const char* date, const char* name, int germs) {
  char line[kTextBufferSize];
  if (ansi) {
    std::snprintf(line, sizeof line, "\x1b[1;31mGame:%3d   \x1b[1;32m%s\x1b[1;31m",
                  game.header.gameNumber, date);
    platform::WriteText(file, line);
    std::snprintf(line, sizeof line, "   Germs:\x1b[1;33m%3d\x1b[1;31m   Winner: ", germs);
    platform::WriteText(file, line);
    std::snprintf(line, sizeof line, "\x1b[1;35m%-32s\x1b[0;1m\n", name);
  } else {
    std::snprintf(line, sizeof line, "Game:%3d   %s   Germs:%3d   Winner: %-32s\n",
                  game.header.gameNumber, date, germs, name);
  }
  platform::WriteText(file, line);
}

// Adds the winner's entry to the bulletin of the kind, made with its heading when it is new.
void AddEntry(bool ansi, const char* date, int winner) {
  char fileName[sizeof doorConfig.winnersBase + 8];
  std::snprintf(fileName, sizeof fileName, "%.*s%s",
                static_cast<int>(sizeof doorConfig.winnersBase - 1), doorConfig.winnersBase,
                ansi ? ".SCR" : ".BBS");

  TextFile file;
  bool made = false;
  if (!OpenBulletin(file, fileName, made)) return;
  if (made) WriteHeading(file, ansi, date);
  const PlayerRecord& player = game.players[winner];
  char name[kNameSize];
  std::memcpy(name, player.name, sizeof name);
  name[kNameSize - 1] = '\0';
  WriteEntry(file, ansi, date, name, player.total);
  // A full disk or a failing device leaves the entry cut; the sysop learns of it from the log.
  if (!platform::CloseText(file)) BulletinFailed("WinRpt", "write", fileName);
}

}  // namespace

void WinRpt(int kind, int winner) {
  char date[kDateTextSize];
  FormatDate(date);
  ShowActivity("Winner Report Update", nullptr);
  if (winner < 0 || winner >= kSlots) return;
  bool ansi = kind != 0;
  AddEntry(ansi, date, winner);
  if (ansi && (doorConfig.options & OPT_WEBPAGES)) WinnersPage();
}

}  // namespace kx
