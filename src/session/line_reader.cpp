// Line pieces, whole lines, words and numbers of the door's positional text files.
#include "session/line_reader.h"

#include <cstring>
#include <limits>

#include "platform/utf8_cp437.h"

namespace kx {
namespace {

// The C0 controls, DEL, and 0x9B, which an 8-bit terminal takes for the start of a control
// sequence (CSI) as it does ESC [.
bool IsNameControl(unsigned char ch) {
  return ch < 0x20 || ch == 0x7F || ch == 0x9B;
}

// The value of a digit in base 10 or 16, or -1 when `ch` is not one.
int DigitValue(char ch, int base) {
  int digit = -1;
  if (ch >= '0' && ch <= '9') digit = ch - '0';
  if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
  return digit < base ? digit : -1;
}

// Reads the digits at `text` in `base`, the magnitude held at `cap` once it passes it.
// False when there is no digit.
bool ReadMagnitude(const char* text, int base, std::int64_t cap, std::int64_t& magnitude) {
  if (DigitValue(*text, base) < 0) return false;
  magnitude = 0;
  for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
    magnitude = magnitude * base + digit;
    if (magnitude > cap) magnitude = cap;
  }
  return true;
}

// Reads an optional sign; true when it is a minus.
bool ReadSign(const char*& text) {
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  return negative;
}

// A decimal number with an optional sign after the white space at the start of `text`, into a
// signed `Number`; one beyond its range gives the nearest end of the range.
template <typename Number>
bool ReadSignedDecimal(const char* text, Number& value) {
  constexpr std::int64_t most = std::numeric_limits<Number>::max();
  text = SkipWhite(text);
  bool negative = ReadSign(text);
  std::int64_t magnitude;
  if (!ReadMagnitude(text, 10, negative ? most + 1 : most, magnitude)) return false;
  value = static_cast<Number>(negative ? -magnitude : magnitude);
  return true;
}

// The next line read as a decimal number into `value`.
template <typename Number>
bool ReadLineAsSignedDecimal(platform::TextFile& file, Number& value) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  ReadDecimal(line, value);
  return true;
}

// A line piece written in UTF-8 read as code page 437, up to its line end.
void ReadUtf8AsCp437(char* line) {
  std::size_t length = 0;
  while (length + 1 < kLinePiece && line[length] != '\n') ++length;
  platform::Cp437FromUtf8Text(line, length);
}

// True when the piece of `size` bytes that a line was read into holds its line end. The piece may
// hold NUL bytes, so its length tells nothing; a line end, when there is one, is its last
// character.
bool HoldsLineEnd(const char* piece, std::size_t size) {
  return std::memchr(piece, '\n', size) != nullptr;
}

// Reads the rest of a line that did not fit its piece, up to and with its line end.
void PassOverRestOfLine(platform::TextFile& file) {
  char rest[kLinePiece] = {};
  while (platform::ReadTextLine(file, rest, sizeof rest) && !HoldsLineEnd(rest, sizeof rest)) {
  }
}

}  // namespace

bool IsWhite(char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

const char* SkipWhite(const char* text) {
  while (IsWhite(*text)) ++text;
  return text;
}

bool OpenLineFile(platform::TextFile& file, const char* path) {
  if (!platform::OpenText(file, path, platform::OpenMode::kRead)) return false;
  platform::SkipUtf8Mark(file);
  return true;
}

bool ReadLinePiece(platform::TextFile& file, char* line, std::size_t size) {
  char piece[kLinePiece] = {};
  if (size > sizeof piece) size = sizeof piece;
  if (!platform::ReadTextLine(file, piece, size)) return false;
  if (!HoldsLineEnd(piece, size)) PassOverRestOfLine(file);
  // The piece may hold NUL bytes; its length is what was read up to the line end.
  std::memcpy(line, piece, size);
  return true;
}

void CopyWholeLine(char* field, std::size_t size, const char* line) {
  if (size == 0) return;
  std::size_t length = 0;
  while (length + 1 < size && line[length] != '\0' && line[length] != '\n') ++length;
  std::memcpy(field, line, length);
  field[length] = '\0';
}

void CopyShownLine(char* field, std::size_t size, char* line) {
  ReadUtf8AsCp437(line);
  CopyWholeLine(field, size, line);
}

void CopyNameLine(char* field, std::size_t size, const char* line) {
  if (size == 0) return;
  std::size_t length = 0;
  for (std::size_t i = 0; i + 1 < kLinePiece && line[i] != '\n'; ++i) {
    unsigned char ch = static_cast<unsigned char>(line[i]);
    if (IsNameControl(ch)) continue;
    if (length + 1 < size) field[length++] = static_cast<char>(ch);
  }
  field[length] = '\0';
}

bool HasNonBlank(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ') return true;
  return false;
}

bool ReadWord(const char* text, char* word, std::size_t size) {
  text = SkipWhite(text);
  if (*text == '\0' || size == 0) return false;
  std::size_t length = 0;
  while (length + 1 < size && text[length] != '\0' && !IsWhite(text[length])) ++length;
  std::memcpy(word, text, length);
  word[length] = '\0';
  return true;
}

bool ReadDecimal(const char* text, std::int16_t& value) {
  return ReadSignedDecimal(text, value);
}

bool ReadDecimal(const char* text, std::int32_t& value) {
  return ReadSignedDecimal(text, value);
}

bool ReadHex(const char* text, std::uint16_t& value) {
  text = SkipWhite(text);
  bool negative = ReadSign(text);
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0)
    text += 2;
  std::int64_t magnitude;
  if (!ReadMagnitude(text, 16, 0xFFFF, magnitude)) return false;
  if (negative) magnitude = (0x10000 - magnitude) & 0xFFFF;
  value = static_cast<std::uint16_t>(magnitude);
  return true;
}

bool SkipLine(platform::TextFile& file) {
  char line[kLinePiece];
  return ReadLinePiece(file, line, sizeof line);
}

bool ReadLineAsText(platform::TextFile& file, char* field, std::size_t size) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  CopyWholeLine(field, size, line);
  return true;
}

bool ReadLineAsName(platform::TextFile& file, char* field, std::size_t size) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  ReadUtf8AsCp437(line);
  CopyNameLine(field, size, line);
  return true;
}

bool ReadLineAsWord(platform::TextFile& file, char* field, std::size_t size) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  ReadWord(line, field, size);
  return true;
}

bool ReadLineAsDecimal(platform::TextFile& file, std::int16_t& value) {
  return ReadLineAsSignedDecimal(file, value);
}

bool ReadLineAsDecimal(platform::TextFile& file, std::int32_t& value) {
  return ReadLineAsSignedDecimal(file, value);
}

bool ReadLineAsHex(platform::TextFile& file, std::uint16_t& value) {
  char line[kLinePiece];
  if (!ReadLinePiece(file, line, sizeof line)) return false;
  ReadHex(line, value);
  return true;
}

}  // namespace kx
