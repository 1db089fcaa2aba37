// The caller's own figures (germ letter, germs on the board and in reserve, the feedings,
// vaccines and radiation units left) beside the map, and the W command's list of the players,
// which marks those who play on another node at this moment.
#include "ui/panel.h"

#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/players_online.h"
#include "terminal/output.h"
#include "terminal/status_screen.h"
#include "ui/board_on_screen.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

// One of the three unit lines of the ANSI panel: the count in green, or NONE in red.
void SendAnsiUnits(const char* label, std::int16_t count) {
  OUTPT(label);
  if (count != 0) {
    std::snprintf(TextBuffer, kTextBufferSize, "\x1b[32m%d", count);
    OUTPT(TextBuffer);
  } else {
    OUTPT("\x1b[31mNONE");
  }
}

void SendPlainUnits(const char* label, std::int16_t count) {
  OUTPT(label);
  if (count != 0) {
    std::snprintf(TextBuffer, kTextBufferSize, "%d", count);
    OUTPT(TextBuffer);
  } else {
    OUTPT("NONE");
  }
}

// The panel's lines of counts, each at its own place; only those whose count differs from `shown`
// are sent, all of them when `all`.
void SendAnsiCounts(const PanelCounts& now, const PanelCounts& shown, bool all) {
  // The blank after each number covers the last digit of a number that shrank by one digit.
  if (all || now.onboard != shown.onboard) {
    std::snprintf(TextBuffer, kTextBufferSize, "\x1b[8;59H\x1b[0;1mOnboard: \x1b[32m%d ",
                  now.onboard);
    OUTPT(TextBuffer);
  }
  if (all || now.reserve != shown.reserve) {
    std::snprintf(TextBuffer, kTextBufferSize, "\x1b[9;59H\x1b[0;1mReserve: \x1b[32m%d ",
                  now.reserve);
    OUTPT(TextBuffer);
  }
  if ((doorConfig.options & OPT_FEED) && (all || now.feedings != shown.feedings))
    SendAnsiUnits("\x1b[11;54H\x1b[0;1mFeedings:  ", now.feedings);
  if ((doorConfig.options & OPT_VACCINE) && (all || now.vaccines != shown.vaccines))
    SendAnsiUnits("\x1b[12;54H\x1b[0;1mVaccines:  ", now.vaccines);
  if ((doorConfig.options & OPT_RADIATE) && (all || now.radiation != shown.radiation))
    SendAnsiUnits("\x1b[13;54H\x1b[0;1mRadiation: ", now.radiation);
}

// Each line stands at its own place, so the panel can be redrawn over itself after every command.
void ShowAnsiPanel() {
  OUTPT("\x1b[5;53H\x1b[7;31;44m Germ Information \x1b[0;1m");
  std::snprintf(TextBuffer, kTextBufferSize, "\x1b[7;54H\x1b[0;1mGerm Symbol:  \x1b[32m%1c",
                PlayerLetter(currentPlayer));
  OUTPT(TextBuffer);
  SendAnsiCounts(PanelCountsNow(), PanelCounts{}, true);
}

void ShowPlainPanel(const PlayerRecord& me) {
  OUTPT("\n\r\n\rGerm Information\n\r----------------");
  OUTPT("\n\r");
  std::snprintf(TextBuffer, kTextBufferSize, "Germ Symbol:  [%1c]\n\r",
                PlayerLetter(currentPlayer));
  OUTPT(TextBuffer);
  std::snprintf(TextBuffer, kTextBufferSize, "Onboard:      %d\n\r", me.onboard);
  OUTPT(TextBuffer);
  std::snprintf(TextBuffer, kTextBufferSize, "Reserve:      %d\n\r\n\r", me.reserve);
  OUTPT(TextBuffer);
  if (doorConfig.options & OPT_FEED) SendPlainUnits("\n\rFeedings:  ", me.feedings);
  if (doorConfig.options & OPT_VACCINE) SendPlainUnits("\n\rVaccines:  ", me.vaccines);
  if (doorConfig.options & OPT_RADIATE) SendPlainUnits("\n\rRadiation:  ", me.radiation);
  OUTPT("\n\r");
}

// A stored text field, cut at its size when the file held no terminating zero.
template <std::size_t N>
void CopyField(char (&to)[N], const char (&from)[N]) {
  std::size_t length = strnlen(from, N - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void SendPlayerLine(int slot) {
  const PlayerRecord& player = game.players[slot];
  char name[kNameSize];
  char lastPlayed[kDateTextSize];
  CopyField(name, player.name);
  CopyField(lastPlayed, player.lastPlayed);
  std::snprintf(TextBuffer, kTextBufferSize, "[%1c]    %-32s  %11s%7d%6d%5d\n\r",
                PlayerLetter(slot), name, lastPlayed, player.total, player.onboard, player.reserve);
  OUTPT(TextBuffer);
}

}  // namespace

void ShowGermPanel() {
  if (callerInfo.ansi)
    ShowAnsiPanel();
  else
    ShowPlainPanel(game.players[currentPlayer]);
  boardOnScreen.panelShown = callerInfo.ansi;
  boardOnScreen.panel = PanelCountsNow();
}

PanelCounts PanelCountsNow() {
  const PlayerRecord& me = game.players[currentPlayer];
  return PanelCounts{me.onboard, me.reserve, me.feedings, me.vaccines, me.radiation};
}

void ShowChangedCounts() {
  const PanelCounts now = PanelCountsNow();
  if (!boardOnScreen.panelShown || now == boardOnScreen.panel) return;
  SendAnsiCounts(now, boardOnScreen.panel, false);
  boardOnScreen.panel = now;
}

void ShowPlayers(std::int16_t slot) {
  ShowActivity("Player Report", nullptr);
  ClearScreen();
  AnsiCyan();
  OUTPT("   Current ");
  AnsiGreen();
  OUTPT("Kultivaxians");
  AnsiMagenta();
  std::snprintf(TextBuffer, kTextBufferSize, "       [Game: %d  Turn: %d]\n\r\n\r",
                game.header.gameNumber, game.header.turn);
  OUTPT(TextBuffer);
  AnsiGreen();
  OUTPT("   Germ   Player Name                       Last Played");
  OUTPT("  Total=(Onbd+Rsrv)\n\r");
  AnsiBlue();
  OUTPT("   ----   -----------------------           -----------");
  OUTPT("  -----------------\n\r");
  int count = game.header.playerCount < kSlots ? game.header.playerCount : kSlots;
  bool othersOnline = false;
  for (int i = 0; i < count; ++i) {
    if (i == slot) {
      AnsiGreen();
      OUTPT(">>>");
    } else if (PlaysOnAnotherNode(game.players[i].name)) {
      AnsiYellow();
      OUTPT(" * ");
      othersOnline = true;
    } else {
      OUTPT("   ");
    }
    AnsiNormal();
    SendPlayerLine(i);
  }
  if (othersOnline) {
    AnsiYellow();
    OUTPT("    * plays on another node right now\n\r");
  }
  OUTPT("\n\r");
  PressAnyKey();
}

}  // namespace kx
