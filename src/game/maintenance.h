// The daily turn of the board: deaths, mutations, offspring and the clean-up of the day's marks.
#pragma once

namespace kx {

void DailyMaintenance();

}  // namespace kx
