// The command menu. (Placeholder until it lands.)
#include "ui/menu.h"

namespace kx {

void UserMenu() {}
bool AskCell(std::int16_t&, std::int16_t&) { return false; }
bool CollectGerm() { return false; }
bool DepositGerm() { return false; }
void ShowSorry(int) {}
void ShowQuickHelp() {}

}  // namespace kx
