// A text file, or any text, shown to the caller page by page.
#pragma once

#include <cstddef>
#include <functional>

namespace kx {

// Where a paged text's lines come from: puts the next line with its line end (or the next piece
// of a line longer than `size` less one) into `line`, of `size` bytes; false when there is none.
using PageLines = std::function<bool(char* line, std::size_t size)>;

// Shows the lines page by page as a file is shown: each page on a cleared screen, with its number
// when `numbered`, as many lines as the caller's screen holds, "More?" between pages and the
// any-key pause after the last.
void ShowPages(const PageLines& nextLine, bool numbered);

void DISPLAYFILE(const char* fileName, int complete, int ansiExt, int numbered);

}  // namespace kx
