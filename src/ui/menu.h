// The command loop in which an admitted caller plays his day, and its board actions.
#pragma once

#include <cstdint>

namespace kx {

void UserMenu();
bool AskCell(std::int16_t& row, std::int16_t& col);
bool CollectGerm();
bool DepositGerm();
void ShowSorry(int reason);
void ShowQuickHelp();

}  // namespace kx
