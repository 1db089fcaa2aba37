// A BBS's standings: its game's players with what they hold on the board, and its winners. The
// game keeps its winners only in the winners bulletin, one line per finished game
// ("Game:  3   07-Mar-1991   Germs:120   Winner: NAME"), so they are read from there.
#include "league/standings.h"

#include <cstdio>
#include <cstring>

#include "game/state.h"
#include "league/league_bytes.h"
#include "platform/text_file.h"
#include "session/config.h"
#include "session/line_reader.h"

namespace kx {
namespace {

// Builds one BBS's standings from the game in memory and from its winners bulletin. OwnStandings
// takes the numbers from the game's header, walks the player slots, scanning the whole board for
// each player's squares, and then has WinnersFromBulletin parse the finished games. Names and
// dates from both sources go through CopyNameLine and are first put in a buffer as a line ending
// in a newline. The global `game` and `doorConfig` have to be filled before OwnStandings is
// called.
std::int32_t SquaresOf(int slot) {
  std::int32_t squares = 0;
  for (const auto& row : game.board)
    for (const BoardCell& cell : row)
      if (cell.owner == slot) ++squares;
  return squares;
}

// One entry line of the winners bulletin; false for its heading and blank lines.
bool ReadWinnerLine(const char* line, LeagueWinner& winner) {
  if (std::strncmp(line, "Game:", 5) != 0) return false;
  const char* germs = std::strstr(line, "   Germs:");
  const char* name = std::strstr(line, "   Winner: ");
  if (germs == nullptr || name == nullptr || name < germs) return false;
  // Steps over the blanks, the game number and the blanks after it: in "Game:  3   07-Mar-1991
  // Germs:120" it stops at "07", and the 11 characters up to `germs` are the date.
  const char* date = line + 5;
  while (*date == ' ') ++date;
  while (*date >= '0' && *date <= '9') ++date;
  while (*date == ' ') ++date;
  int dateLength = static_cast<int>(germs - date);
  // Without a date the last loop also eats the blanks that open "   Germs:", which leaves `date`
  // past `germs` and the length negative.
  if (dateLength <= 0) return false;
  char piece[kLinePiece] = {};
  std::snprintf(piece, sizeof piece, "%.*s\n", dateLength, date);
  CopyNameLine(winner.date, sizeof winner.date, piece);
  // 9 is the length of "   Germs:", as 11 below is that of "   Winner: ".
  if (!ReadDecimal(germs + 9, winner.germs) || winner.germs < 0) return false;
  std::snprintf(piece, sizeof piece, "%s", name + 11);
  std::size_t length = std::strlen(piece);
  while (length > 0 && (piece[length - 1] == ' ' || piece[length - 1] == '\n')) --length;
  piece[length] = '\n';
  CopyNameLine(winner.name, sizeof winner.name, piece);
  return winner.name[0] != '\0';
}

}  // namespace

std::vector<LeagueWinner> WinnersFromBulletin(const char* path, std::size_t most) {
  std::vector<LeagueWinner> winners;
  platform::TextFile file;
  if (!platform::OpenText(file, path, platform::OpenMode::kRead)) return winners;
  char line[kLinePiece];
  while (ReadLinePiece(file, line, sizeof line)) {
    LeagueWinner winner{};
    // Each entry goes in front, so the bulletin's last line comes first and the cut to `most`
    // drops entries from its top.
    if (ReadWinnerLine(line, winner)) winners.insert(winners.begin(), winner);
  }
  platform::CloseText(file);
  if (winners.size() > most) winners.resize(most);
  return winners;
}

LeagueBbs OwnStandings(const LeagueConfig& config, const DateStamp& today) {
  LeagueBbs bbs{};
  std::snprintf(bbs.address, sizeof bbs.address, "%s", FtnAddressText(config.address).c_str());
  std::snprintf(bbs.name, sizeof bbs.name, "%s", config.bbsName);
  bbs.standingsDate = today;
  bbs.gameNumber = game.header.gameNumber;
  bbs.turn = game.header.turn;
  // Bounded at both ends: the loop stays within the slots, and a negative count is sent as 0.
  int count = game.header.playerCount < kSlots ? game.header.playerCount : kSlots;
  bbs.playerCount = static_cast<std::int16_t>(count < 0 ? 0 : count);
  for (int slot = 0; slot < count; ++slot) {
    const PlayerRecord& record = game.players[slot];
    LeaguePlayer player{};
    char piece[kLinePiece] = {};
    std::snprintf(piece, sizeof piece, "%.*s\n", kNameSize - 1, record.name);
    CopyNameLine(player.name, sizeof player.name, piece);
    // A player left without a name is skipped, so `players` can be shorter than playerCount; the
    // letter comes from the slot, not from the place in the list.
    if (player.name[0] == '\0') continue;
    player.letter = PlayerLetter(slot);
    player.germs = record.onboard < 0 ? 0 : record.onboard;
    player.reserve = record.reserve < 0 ? 0 : record.reserve;
    player.squares = SquaresOf(slot);
    bbs.players.push_back(player);
  }
  // The 8 spare bytes leave room for ".BBS" and the terminator.
  char bulletin[sizeof doorConfig.winnersBase + 8];
  std::snprintf(bulletin, sizeof bulletin, "%.*s.BBS",
                static_cast<int>(sizeof doorConfig.winnersBase - 1), doorConfig.winnersBase);
  bbs.winners = WinnersFromBulletin(bulletin, kPacketWinnersMost);
  return bbs;
}

}  // namespace kx
