// The cursor and function keys of a terminal as the PC keyboard's extended keys: a key that
// sends an escape sequence is read as 0 followed by its scan code, as DOS delivered it, so the
// sysop's arrow keys are never taken for ESC.
#pragma once

namespace kx::platform {

// The PC keyboard's scan codes of the keys the sysop uses at his console.
constexpr int kScanUp = 0x48;
constexpr int kScanDown = 0x50;
constexpr int kScanF1 = 0x3B;
constexpr int kScanAltC = 0x2E;
constexpr int kScanAltH = 0x23;
constexpr int kScanAltL = 0x26;

// A key's escape sequence arrives at once, and so does the letter after the ESC of an Alt chord
// (ESC h for Alt-H); an ESC with nothing after it for this long (two ticks of the BIOS timer, as
// long as a terminal editor waits) is the ESC key itself.
constexpr int kEscapePauseMs = 110;

// The scan code of the key whose escape sequence follows ESC (e.g. "[A" for the up arrow), or
// 0 when it is no key we know.
int ScanCodeOf(const char* sequence);

// True when `ch` ends the sequence begun with `sequence` (the bytes after ESC so far, `length`
// of them, ch not yet among them).
bool EndsEscapeSequence(const char* sequence, int length, int ch);

// The scan code of the Alt chord of a letter (any case), as xterm-like terminals and the Linux
// console send it: ESC and the letter. 0 for anything but a letter.
int AltScanCodeOf(int ch);

}  // namespace kx::platform
