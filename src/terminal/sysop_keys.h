// The sysop's keys at the local console while his status screen shows: ESC ends the caller's
// run, the arrows give or take a minute, Alt-H hangs up, Alt-L locks out for the day, Alt-C
// chats and F1 shows these keys. Keys come as the PC keyboard gave them (0 and a scan code) or as
// a terminal's escape sequences.
#pragma once

namespace kx {

enum class SysopKey {
  kNone,       // a key with no sysop's meaning, or none at all
  kTerminate,  // ESC alone
  kMoreTime,   // up arrow
  kLessTime,   // down arrow
  kHangUp,     // Alt-H
  kLockOut,    // Alt-L
  kChat,       // Alt-C
  kShowKeys,   // F1
};

// A key read at the sysop's console: what it means to him, and a plain key as it was typed (0
// for none), which a chat shows.
struct SysopKeyPress {
  SysopKey key = SysopKey::kNone;
  unsigned char typed = 0;
};

// Reads the next key at the console, which holds one: an extended key whole, and an ESC with
// what follows it at once (an Alt chord or a cursor or function key's sequence). An ESC that
// nothing follows, once the console's pause has passed, is the ESC key.
SysopKeyPress ReadSysopKey();

// Carries out a sysop's key other than ESC: the time keys change the caller's allowance by a
// minute, F1 shows the keys, Alt-C holds a chat; Alt-H and Alt-L end the run with the game saved.
// True when the sysop ended the caller's run with ESC in the middle of a chat.
bool ActOnSysopKey(SysopKey key);

}  // namespace kx
