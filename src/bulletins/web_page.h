// What the door's web pages share: the frame of a self-contained HTML5 page, text from the game
// turned into escaped UTF-8, and the writing of a page in one step.
#pragma once

#include <cstddef>
#include <string>

namespace kx {

// Appends code page 437 text as page text, up to `size` bytes or a zero: "<", ">", "&", '"' and
// "'" become character references, every other printable byte its Unicode character; control
// bytes (line ends among them) are left out. Returns the number of characters shown, which is
// the number of screen columns they take.
std::size_t AppendText(std::string& page, const char* text, std::size_t size);
// The same for a text up to its zero.
std::size_t AppendText(std::string& page, const char* text);
// Appends blanks after `shown` characters until `width` columns are filled.
void AppendPadding(std::string& page, std::size_t shown, std::size_t width);

// Opens and closes a span of text of the given classes (a fixed class list, never outside text).
void OpenSpan(std::string& page, const char* classes);
void CloseSpan(std::string& page);

// The page up to the start of its preformatted block: the head (character set, the time it is
// written, the title `heading` followed by the BBS name, the style sheet) and the BBS name as
// the page's heading.
void BeginPage(std::string& page, const char* heading);
// Closes the preformatted block and the page.
void EndPage(std::string& page);

// The file names of a page: the bulletin base name (a text field of `baseSize` bytes) with
// ".HTM", and the temporary file beside it in which the page is written before it takes that
// name.
struct PageFiles {
  char page[84];
  char temporary[84];
};
PageFiles PageFilesOf(const char* base, std::size_t baseSize);

enum class PageWrite { kWritten, kCannotOpen, kCannotWrite };

// Writes the page into its temporary file, flushes it to the disk and renames it over the
// page, so that a web server serves either the old page or the new one, never a part; the new
// page keeps the owner and group of the old one where the system allows. A page
// that cannot be written leaves the old one as it was and no temporary file behind.
PageWrite WritePage(const PageFiles& files, const std::string& page);

}  // namespace kx
