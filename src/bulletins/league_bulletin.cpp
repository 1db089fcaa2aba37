// The league bulletins, written from the league table after each "/LEAGUE".
#include "bulletins/league_bulletin.h"

namespace kx {

void WriteLeagueBulletins(const LeagueTable&) {}

}  // namespace kx
