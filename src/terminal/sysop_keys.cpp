// The sysop's keys: reading them whole at the console (the PC keyboard's 0 and scan code, or a
// terminal's ESC sequences) and what each does to the caller's run.
#include "terminal/sysop_keys.h"

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal_keys.h"
#include "session/drop/dropfile.h"
#include "session/lockout.h"
#include "session/run.h"
#include "terminal/chat.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

using platform::Sys;

constexpr int kEscape = 27;
constexpr int kMinute = 60;
constexpr int kLongestSequence = 8;  // past this no sequence of a key we know can go on

struct ScanCodeKey {
  int scanCode;
  SysopKey key;
};

constexpr ScanCodeKey kScanCodeKeys[] = {
    {platform::kScanUp, SysopKey::kMoreTime}, {platform::kScanDown, SysopKey::kLessTime},
    {platform::kScanAltH, SysopKey::kHangUp}, {platform::kScanAltL, SysopKey::kLockOut},
    {platform::kScanAltC, SysopKey::kChat},   {platform::kScanF1, SysopKey::kShowKeys},
};

SysopKey KeyOfScanCode(int scanCode) {
  for (const ScanCodeKey& entry : kScanCodeKeys)
    if (entry.scanCode == scanCode) return entry.key;
  return SysopKey::kNone;
}

// The scan code of the escape sequence that `first` ('[' or 'O') opens, from the bytes that
// came with it; 0 for a sequence cut short or of no key we know.
int ScanCodeOfSequence(platform::Console& console, int first) {
  char sequence[kLongestSequence + 1];
  int length = 0;
  for (int ch = first;;) {
    bool ends = platform::EndsEscapeSequence(sequence, length, ch);
    sequence[length++] = static_cast<char>(ch);
    if (ends) break;
    if (length == kLongestSequence || !console.KeyWaiting()) return 0;
    ch = console.ReadKey();
    if (ch < 0) return 0;
  }
  sequence[length] = '\0';
  return platform::ScanCodeOf(sequence);
}

// What follows an ESC at once: a letter is its Alt chord, '[' or 'O' a key's sequence, and a
// second ESC is the key pressed twice.
SysopKey KeyAfterEscape(platform::Console& console) {
  if (!console.KeyWaiting()) return SysopKey::kTerminate;
  int next = console.ReadKey();
  if (next == kEscape) return SysopKey::kTerminate;
  if (next == 0 && console.ScanCodeNext()) {
    console.ReadKey();  // an Alt chord of an extended key: none of ours
    return SysopKey::kNone;
  }
  if (next == '[' || next == 'O') return KeyOfScanCode(ScanCodeOfSequence(console, next));
  return KeyOfScanCode(platform::AltScanCodeOf(next));
}

// Gives or takes a minute of the caller's allowance, never below none, and shows his time left.
void ChangeAllowance(int seconds) {
  long allowed = static_cast<long>(runState.secondsAllowed) + seconds;
  if (allowed < 0) allowed = 0;
  if (allowed > INT16_MAX) allowed = INT16_MAX;
  runState.secondsAllowed = static_cast<std::int16_t>(allowed);
  ShowCallerFields();
}

// The end of a run the sysop chose: shown, logged and told to the caller in place of whatever
// was still waiting to reach him, then the game saved.
[[noreturn]] void EndBySysop(const char* alarm, const char* logged, const char* told) {
  ShowActivity(nullptr, alarm);
  LogEvent(logged);
  SerialPurgeOut(callerInfo.portNumber);
  AnsiReset();
  OUTPT(told);
  SaveAndExit();
}

[[noreturn]] void HangUp() {
  EndBySysop("Hung up by the sysop", "[SYSOP] Hung up by the sysop",
             "\n\r\n\r The sysop has hung up. \n\r\n\r");
}

[[noreturn]] void LockOut() {
  if (!LockOutForToday(callerInfo.callerName)) {
    EndBySysop("Lock-out not written!", "[SYSOP] Lock-out not written to KULVA.OUT",
               "\n\r\n\r The sysop has hung up. \n\r\n\r");
  }
  EndBySysop("Locked out for today", "[SYSOP] Locked out for the rest of the day",
             "\n\r\n\r The sysop has locked you out of Kultivax for today. \n\r\n\r");
}

}  // namespace

SysopKeyPress ReadSysopKey() {
  platform::Console& console = *Sys().console;
  SysopKeyPress press;
  int key = console.ReadKey();
  if (key == 0 && console.ScanCodeNext()) {
    press.key = KeyOfScanCode(console.ReadKey());
  } else if (key == kEscape) {
    press.key = KeyAfterEscape(console);
  } else if (key > 0) {
    press.typed = static_cast<unsigned char>(key);
  }
  return press;
}

bool ActOnSysopKey(SysopKey key) {
  switch (key) {
    case SysopKey::kTerminate:
      return true;
    case SysopKey::kMoreTime:
      ChangeAllowance(kMinute);
      return false;
    case SysopKey::kLessTime:
      ChangeAllowance(-kMinute);
      return false;
    case SysopKey::kHangUp:
      HangUp();
    case SysopKey::kLockOut:
      LockOut();
    case SysopKey::kChat:
      return ChatWithCaller();
    case SysopKey::kShowKeys:
      ShowSysopKeys();
      return false;
    case SysopKey::kNone:
      return false;
  }
  return false;
}

}  // namespace kx
