// Escape sequences of xterm-like terminals and the Linux console, and the PC scan codes of the
// keys that send them, Alt chords of letters included.
#include "platform/terminal_keys.h"

#include <cstring>

namespace kx::platform {
namespace {

struct ExtendedKey {
  const char* sequence;
  int scanCode;
};

constexpr int kHome = 0x47;
constexpr int kUp = kScanUp;
constexpr int kPageUp = 0x49;
constexpr int kLeft = 0x4B;
constexpr int kRight = 0x4D;
constexpr int kEnd = 0x4F;
constexpr int kDown = kScanDown;
constexpr int kPageDown = 0x51;
constexpr int kInsert = 0x52;
constexpr int kDelete = 0x53;
constexpr int kF1 = kScanF1;  // F1 to F10 run on from here

constexpr ExtendedKey kKeys[] = {
    {"[A", kUp},       {"[B", kDown},     {"[C", kRight},    {"[D", kLeft},     {"[H", kHome},
    {"[F", kEnd},      {"OA", kUp},       {"OB", kDown},     {"OC", kRight},    {"OD", kLeft},
    {"OH", kHome},     {"OF", kEnd},      {"[1~", kHome},    {"[7~", kHome},    {"[4~", kEnd},
    {"[8~", kEnd},     {"[2~", kInsert},  {"[3~", kDelete},  {"[5~", kPageUp},  {"[6~", kPageDown},
    {"OP", kF1},       {"OQ", kF1 + 1},   {"OR", kF1 + 2},   {"OS", kF1 + 3},   {"[11~", kF1},
    {"[12~", kF1 + 1}, {"[13~", kF1 + 2}, {"[14~", kF1 + 3}, {"[15~", kF1 + 4}, {"[17~", kF1 + 5},
    {"[18~", kF1 + 6}, {"[19~", kF1 + 7}, {"[20~", kF1 + 8}, {"[21~", kF1 + 9}, {"[[A", kF1},
    {"[[B", kF1 + 1},  {"[[C", kF1 + 2},  {"[[D", kF1 + 3},  {"[[E", kF1 + 4},
};

// The letters' scan codes in the order of the keyboard's rows.
constexpr const char* kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr int kLetterRowScanCodes[] = {0x10, 0x1E, 0x2C};

}  // namespace

int AltScanCodeOf(int ch) {
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  if (ch < 'a' || ch > 'z') return 0;
  for (int row = 0; row < 3; ++row) {
    const char* at = std::strchr(kLetterRows[row], ch);
    if (at) return kLetterRowScanCodes[row] + static_cast<int>(at - kLetterRows[row]);
  }
  return 0;
}

int ScanCodeOf(const char* sequence) {
  for (const ExtendedKey& key : kKeys)
    if (std::strcmp(key.sequence, sequence) == 0) return key.scanCode;
  return 0;
}

bool EndsEscapeSequence(const char* sequence, int length, int ch) {
  if (length == 0) return false;               // ch is the '[' or 'O' that opens it
  if (sequence[0] == 'O') return true;         // ESC O and one letter
  if (length == 1 && ch == '[') return false;  // ESC [ [ and a letter: the Linux console's F1 to F5
  return ch >= 0x40 && ch <= 0x7E;             // a control sequence ends at its final byte
}

}  // namespace kx::platform
