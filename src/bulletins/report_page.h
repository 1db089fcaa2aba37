// The game report as a web page (.HTM) for the BBS's web site.
#pragma once

#include <string>

namespace kx {

// Writes the page beside the report bulletins; a page that cannot be written is logged.
void ReportPage();

// The whole page of the game in memory, as ReportPage writes it.
std::string ReportPageText();

}  // namespace kx
