// Reading the positional text files of the door (the configuration and the drop file): one
// line piece at a time, and the whole line, a word or a number taken from it into a bounded
// field. Nothing here ever writes past a field, whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_file.h"

namespace kx {

// A line is read in a piece of at most 165 characters with its line end; a longer line is cut
// there and the rest of it is passed over, so the lines after it stay in their places.
constexpr std::size_t kLinePiece = 166;

// Opens the positional text file at `path` for reading, past the UTF-8 byte-order mark that
// Windows editors (Notepad among them) put at the start of a file they save. False when it
// cannot be opened.
bool OpenLineFile(platform::TextFile& file, const char* path);

// Reads the next line into `line`: at most size - 1 characters and a zero, the line end "\n"
// kept when it fits; the rest of a longer line is read and thrown away. False at the end of the
// file, and then `line` is left as it was.
bool ReadLinePiece(platform::TextFile& file, char* line, std::size_t size);

// The next line of `file` read as one kind of value. Each returns false, with nothing changed,
// at the end of the file; a line that does not hold the value leaves the field as it was.
bool SkipLine(platform::TextFile& file);
bool ReadLineAsText(platform::TextFile& file, char* field, std::size_t size);
// A whole line as a name that other callers will see: read from UTF-8 as CopyShownLine reads
// it, then control characters (0x00 to 0x1F, DEL,
// and 0x9B, an 8-bit terminal's CSI) are left out, and the rest is cut
// to size - 1 characters.
bool ReadLineAsName(platform::TextFile& file, char* field, std::size_t size);
bool ReadLineAsWord(platform::TextFile& file, char* field, std::size_t size);
bool ReadLineAsDecimal(platform::TextFile& file, std::int16_t& value);
bool ReadLineAsDecimal(platform::TextFile& file, std::int32_t& value);
bool ReadLineAsHex(platform::TextFile& file, std::uint16_t& value);

// Copies `line` up to, but not including, its line end (or a NUL byte in it) into `field` of
// `size` bytes, cut to size - 1 characters.
void CopyWholeLine(char* field, std::size_t size, const char* line);

// Copies `line`, a piece of kLinePiece bytes, as a whole line of text that callers are shown
// (the BBS's and the sysop's names): a line in UTF-8 with characters beyond ASCII is read as the
// code page 437 characters they stand for, '?' where one has none (Cp437FromUtf8Text), in the
// piece itself, before it is copied as CopyWholeLine copies it.
void CopyShownLine(char* field, std::size_t size, char* line);

// Copies `line` up to its line end into `field` of `size` bytes without its control characters
// (those of ReadLineAsName, NUL bytes included), cut to size - 1 characters. `line` is a piece of
// kLinePiece bytes.
void CopyNameLine(char* field, std::size_t size, const char* line);

// The white space of the C locale: blank, tab, line feed, vertical tab, form feed, return.
bool IsWhite(char ch);
// `text` past the white space at its start.
const char* SkipWhite(const char* text);

// True when `text` holds a character other than a blank.
bool HasNonBlank(const char* text);

// Skips the white space at the start of `text` and copies the characters up to the next white
// space into `word` of `size` bytes, cut to size - 1 characters. False, with `word` unchanged,
// when there is no word.
bool ReadWord(const char* text, char* word, std::size_t size);

// Reads a decimal number with an optional sign after the white space at the start of `text`,
// stopping at the first character that cannot continue it. A number beyond the 16-bit range
// gives the nearest end of the range (-32768 or 32767). False, with `value` unchanged, when no
// digit follows.
bool ReadDecimal(const char* text, std::int16_t& value);
// The same for a 32-bit number, held at -2147483648 or 2147483647.
bool ReadDecimal(const char* text, std::int32_t& value);

// Reads a hexadecimal number (optional sign, optional "0x") after the white space at the start
// of `text`. A number above FFFF gives FFFF; a minus sign negates it modulo 10000 hex, as for
// any unsigned 16-bit word. False, with `value` unchanged, when no hexadecimal digit follows.
bool ReadHex(const char* text, std::uint16_t& value);

}  // namespace kx
