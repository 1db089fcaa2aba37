// The game report as a web page: the ANSI report bulletin as its reader sees it, in one
// preformatted block that keeps the map's columns. Each square is a span whose classes say what
// stands on it (wall, empty, germ, or eating germ where the report shows them) and "grid".
#include "bulletins/report_page.h"

#include <algorithm>
#include <cstdio>

#include "bulletins/bulletin_failure.h"
#include "bulletins/report.h"
#include "bulletins/web_page.h"
#include "game/state.h"
#include "session/config.h"
#include "terminal/status_screen.h"
#include "ui/screen_kit.h"

namespace kx {
namespace {

// A line of fixed or formatted text in the colour of its class.
void AppendLine(std::string& page, const char* classes, const char* text) {
  OpenSpan(page, classes);
  AppendText(page, text);
  CloseSpan(page);
  page += '\n';
}

// A stored text field in `width` columns, left- or right-aligned, as "%-24s" and "%11s" place
// it; a longer text is written whole.
void AppendField(std::string& page, const char* field, std::size_t size, std::size_t width,
                 bool right) {
  std::string text;
  std::size_t shown = AppendText(text, field, size);
  if (right) AppendPadding(page, shown, width);
  page += text;
  if (!right) AppendPadding(page, shown, width);
}

void AppendHeading(std::string& page) {
  char line[kTextBufferSize];
  std::snprintf(line, sizeof line, "Kultivax (Revision %4s)  %-9s", kRevisionText,
                kReportBuildDate);
  AppendLine(page, "red", line);
  AppendLine(page, "red", kNoticeLine);
  page += "\n\n\n";
  char date[kDateTextSize];
  FormatDate(date);
  std::snprintf(line, sizeof line, "  Kultivax Report %s   Game: %d   Turn: %d", date,
                game.header.gameNumber, game.header.turn);
  AppendLine(page, "yellow", line);
  page += '\n';
}

void AppendPlayers(std::string& page) {
  AppendLine(page, "cyan", "Germ  Player Name               Last Played   Germs");
  AppendLine(page, "blue", "----  -----------               -----------   -----");
  int players = std::clamp<int>(game.header.playerCount, 0, kSlots);
  for (int slot = 0; slot < players; ++slot) {
    const PlayerRecord& player = game.players[slot];
    char letter[8];
    std::snprintf(letter, sizeof letter, "[%c]   ", PlayerLetter(slot));
    AppendText(page, letter);
    AppendField(page, player.name, sizeof player.name, 24, false);
    page += "  ";
    AppendField(page, player.lastPlayed, sizeof player.lastPlayed, 11, true);
    char germs[16];
    std::snprintf(germs, sizeof germs, "%8d", player.total);
    page += germs;
    page += '\n';
  }
}

// The tens digits over every tenth column, then the units digits: red on the tenth columns,
// cyan between them.
void AppendColumnNumbers(std::string& page) {
  page += "\n\n\nCurrent Kultivax Map:\n\n    ";
  OpenSpan(page, "red");
  for (int col = 0; col < kCols; col += 10) {
    char tens[16];
    std::snprintf(tens, sizeof tens, "%-10d", col / 10);
    page += tens;
  }
  CloseSpan(page);
  page += "\n    ";
  for (int col = 0; col < kCols; col += 10) {
    OpenSpan(page, "red");
    page += '0';
    CloseSpan(page);
    if (col + 1 >= kCols) break;
    OpenSpan(page, "cyan");
    page += "123456789";
    CloseSpan(page);
  }
  page += '\n';
}

const char* CellClasses(const BoardCell& cell, bool showEating, bool grid) {
  if (cell.flags & CELL_WALL) return grid ? "wall grid" : "wall";
  if (cell.owner == kNoOwner) return grid ? "empty grid" : "empty";
  if (showEating && (cell.flags & CELL_EATING)) return grid ? "eating grid" : "eating";
  return grid ? "germ grid" : "germ";
}

void AppendBoardRow(std::string& page, int row) {
  bool showEating = (doorConfig.options & OPT_SHOWALL) != 0;
  page += "<span class=\"row\">";
  char label[8];
  std::snprintf(label, sizeof label, "%2d", row);
  OpenSpan(page, row % 5 == 0 ? "red" : "cyan");
  page += label;
  CloseSpan(page);
  AppendText(page, " \xD7");
  for (int col = 0; col < kCols; ++col) {
    const BoardCell& cell = game.board[row][col];
    bool grid = col % 10 == 0 || row % 5 == 0;
    char glyph[2] = {BulletinGlyph(cell, true, showEating), '\0'};
    OpenSpan(page, CellClasses(cell, showEating, grid));
    AppendText(page, glyph);
    CloseSpan(page);
  }
  AppendText(page, "\xD7 ");
  CloseSpan(page);
  page += '\n';
}

void AppendMap(std::string& page) {
  AppendColumnNumbers(page);
  std::string frame = FrameLine();
  AppendText(page, ("   \xC9" + frame + "\xBB").c_str());
  page += '\n';
  for (int row = 0; row < kRows; ++row) AppendBoardRow(page, row);
  AppendText(page, ("   \xC8" + frame + "\xBC").c_str());
  page += '\n';
}

}  // namespace

std::string ReportPageText() {
  std::string page;
  BeginPage(page, "Kultivax Report");
  AppendHeading(page);
  AppendPlayers(page);
  AppendMap(page);
  EndPage(page);
  return page;
}

void ReportPage() {
  ShowActivity("Web Report", nullptr);
  PageFiles files = PageFilesOf(doorConfig.reportBase, sizeof doorConfig.reportBase);
  PageWrite written = WritePage(files, ReportPageText());
  if (written == PageWrite::kCannotOpen) BulletinFailed("ReportPage", "open", files.page);
  if (written == PageWrite::kCannotWrite) BulletinFailed("ReportPage", "write", files.page);
}

}  // namespace kx
