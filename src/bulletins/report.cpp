// The game report bulletin the BBS shows its callers: the game and its turn, every player with
// his germ total, and the board in its frame. The plain kind (.BBS) and the ANSI kind (.SCR) are
// written by separate calls, and each call writes its file anew from the game in memory.
#include "bulletins/report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/bulletin_failure.h"
#include "bulletins/report_page.h"
#include "game/state.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

constexpr const char* kNormal = "\x1b[0;1m";
constexpr const char* kGridColour = "\x1b[1;36m";

// Appends one formatted piece; every piece of the bulletin is far shorter than the buffer.
[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
  char piece[200];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (length > 0) text.append(piece, std::min(static_cast<std::size_t>(length), sizeof piece - 1));
}

// A stored text field up to its terminating zero, never past the end of the field.
std::string FieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size - 1));
}

void AppendHeading(std::string& text, bool ansi, const char* date) {
  text += ansi ? "\x1b[=3h\x1b[0;1m\x1b[2J\x1b[1;31m" : "\f";
  Append(text, "\n\nKultivax (Revision %4s)  %-9s\n", kRevisionText, kReportBuildDate);
  text += kNoticeLine;
  text += "\n\n\n\n";
  if (ansi) text += "\x1b[1;33m";
  Append(text, "  Kultivax Report %s   Game: %d   Turn: %d\n\n", date, game.header.gameNumber,
         game.header.turn);
}

void AppendPlayers(std::string& text, bool ansi) {
  if (ansi) text += "\x1b[1;36m";
  text += "Germ  Player Name               Last Played   Germs\n";
  if (ansi) text += "\x1b[1;34m";
  text += "----  -----------               -----------   -----\n";
  if (ansi) text += kNormal;
  int players = std::clamp<int>(game.header.playerCount, 0, kSlots);
  for (int slot = 0; slot < players; ++slot) {
    const PlayerRecord& player = game.players[slot];
    Append(text, "[%1c]   %-24s  %11s%8d\n", PlayerLetter(slot),
           FieldText(player.name, sizeof player.name).c_str(),
           FieldText(player.lastPlayed, sizeof player.lastPlayed).c_str(), player.total);
  }
}

// The column numbers over the map: the tens digits every tenth column, then every units digit.
void AppendColumnNumbers(std::string& text, bool ansi) {
  text += "\n\n\nCurrent Kultivax Map:\n\n    ";
  if (ansi) text += "\x1b[1;31m";
  for (int col = 0; col < kCols; col += 10) Append(text, "%-10d", col / 10);
  text += "\n    ";
  for (int col = 0; col < kCols; ++col) {
    if (ansi) Append(text, "\x1b[1;%dm", col % 10 == 0 ? 31 : 36);
    Append(text, "%1d", col % 10);
  }
  if (ansi) text += kNormal;
}

void AppendBoardRow(std::string& text, bool ansi, int row) {
  bool showEating = (doorConfig.options & OPT_SHOWALL) != 0;
  if (ansi) {
    Append(text, "\x1b[%2dm%2d\x1b[0;1m \xD7", row % 5 == 0 ? 31 : 36, row);
  } else {
    Append(text, "%2d \xD7", row);
  }
  for (int col = 0; col < kCols; ++col) {
    char glyph = BulletinGlyph(game.board[row][col], ansi, showEating);
    bool grid = col % 10 == 0 || row % 5 == 0;
    if (ansi && grid) {
      text += kGridColour;
      text += glyph;
      text += kNormal;
    } else {
      text += glyph;
    }
  }
  text += "\xD7 \n";
}

void AppendMap(std::string& text, bool ansi) {
  AppendColumnNumbers(text, ansi);
  std::string frame = FrameLine();
  Append(text, "\n   \xC9%s\xBB\n", frame.c_str());
  for (int row = 0; row < kRows; ++row) AppendBoardRow(text, ansi, row);
  Append(text, "   \xC8%s\xBC", frame.c_str());
  text += ansi ? "\x1b[0;1m\n\n" : "\n\n";
}

void WriteBulletin(bool ansi) {
  ShowActivity("Game Report", nullptr);
  char fileName[sizeof doorConfig.reportBase + 8];
  std::snprintf(fileName, sizeof fileName, "%.*s%s",
                static_cast<int>(sizeof doorConfig.reportBase - 1), doorConfig.reportBase,
                ansi ? ".SCR" : ".BBS");

  platform::TextFile file;
  if (!platform::OpenText(file, fileName, platform::OpenMode::kWrite)) {
    BulletinFailed("Report", "open", fileName);
    return;
  }
  char date[kDateTextSize];
  FormatDate(date);
  std::string text;
  AppendHeading(text, ansi, date);
  AppendPlayers(text, ansi);
  AppendMap(text, ansi);
  platform::WriteText(file, text.c_str());
  // A full disk or a failing device leaves a cut bulletin; the sysop learns of it from the log.
  if (!platform::CloseText(file)) BulletinFailed("Report", "write", fileName);
}

}  // namespace

std::string FrameLine() {
  std::string line(kCols, '\xCD');
  for (int col = 0; col < kCols; col += 10) line[col] = '\xD8';
  return line;
}

char BulletinGlyph(const BoardCell& cell, bool ansi, bool showEating) {
  if (cell.flags & CELL_WALL) return ansi ? '\xDB' : '#';
  if (cell.owner == kNoOwner) return '.';
  if (showEating && (cell.flags & CELL_EATING)) return EatingLetter(cell.owner);
  return PlayerLetter(cell.owner);
}

void Report(int kind) {
  bool ansi = kind != 0;
  WriteBulletin(ansi);
  if (ansi && (doorConfig.options & OPT_WEBPAGES)) ReportPage();
}

}  // namespace kx
