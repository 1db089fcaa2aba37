// The winners bulletin as a web page (.HTM) for the BBS's web site.
#pragma once

#include <string>

namespace kx {

// Writes the page beside the winners bulletins from the ANSI winners bulletin as it stands; a
// bulletin that cannot be read or a page that cannot be written is logged.
void WinnersPage();

// The page of an ANSI winners bulletin's text, as WinnersPage writes it.
std::string WinnersPageText(const std::string& bulletin);

}  // namespace kx
