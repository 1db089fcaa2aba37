// The cursor and function keys of a terminal as the PC keyboard's extended keys: a key that
// sends an escape sequence is read as 0 followed by its scan code, as DOS delivered it, so the
// sysop's arrow keys are never taken for ESC.
#pragma once

namespace kx::platform {

// The scan code of the key whose escape sequence follows ESC (e.g. "[A" for the up arrow), or
// 0 when it is no key we know.
int ScanCodeOf(const char* sequence);

// True when `ch` ends the sequence begun with `sequence` (the bytes after ESC so far, `length`
// of them, ch not yet among them).
bool EndsEscapeSequence(const char* sequence, int length, int ch);

}  // namespace kx::platform
