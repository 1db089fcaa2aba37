// An ANSI bulletin shown on a web page as its reader sees it: its colour sequences turned into
// spans of fixed colour classes; other sequences and control bytes are left out, and its text is
// escaped like all page text.
#pragma once

#include <string>

namespace kx {

// The whole page of the ANSI bulletin `bulletin` (line ends as "\n"), titled `heading`.
std::string AnsiBulletinPage(const char* heading, const std::string& bulletin);

}  // namespace kx
