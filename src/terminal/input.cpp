// Terminal input: INPT reads the caller's keys (polling a remote caller's port every 2 ticks and
// telling a key from line noise, a lost carrier and a silent caller), GetLine reads a line on
// top of it, CheckSysopKey takes the sysop's keys in a remote run (his ESC ends it; his console
// looked at once a tick between waits), and FilterKey blanks the control characters the game
// does not expect.
#include "terminal/input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/chat.h"
#include "terminal/hangup.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "terminal/sysop_keys.h"
#include "timekeeping/event_log.h"
#include "timekeeping/session_clock.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

using platform::Sys;

constexpr int kPollStep = 2;        // ticks between two polls of the receive queue
constexpr int kGiveUpTicks = 2184;  // about 120 seconds without a key
constexpr std::uint16_t kLineErrorMask = 0xF3;

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kDelete = 0x7F;

constexpr const char* kSysopTermination = "Sysop Termination!!";

// The refused keys of a run that are logged one by one; past them a caller who sends a stream of
// them (a binary file, a wrong terminal) is counted, not logged, so he cannot fill the disk.
constexpr long kInvalidKeysLogged = 36;

// Shows the reason on the status screen without its numbers, logs it with them and ends the run
// with the game saved.
[[noreturn]] void AbortInput(const char* reason, int status, std::uint16_t errors, int uart) {
  ShowActivity("ABORT!", reason);
  char message[96];
  std::snprintf(message, sizeof message, "%s[%d:%x/%x]", reason, status, errors, uart);
  LogEvent(message);
  SaveAndExit();
}

// Notes the sysop's console as looked at in the present tick.
void NoteSysopConsoleLooked() {
  runState.sysopConsoleLooked = true;
  runState.sysopConsoleLookTick = Sys().clock->BiosTicks();
}

// The sysop's key at the console, when one is there: his ESC is shown, logged and announced to
// the caller, and true; his other keys act at once (see sysop_keys), and a key without a
// meaning to him is lost.
bool SysopEscapeTaken() {
  // Without his screen no sysop sits at the console, whose input may even be the caller's socket;
  // in a chat his keys are the chat's.
  if (!StatusScreenShown() || ChatUnderWay()) return false;
  platform::Console& console = *Sys().console;
  // The console belongs to the sysop; when it is gone there is no key to take from it.
  if (console.Lost() || !console.KeyWaiting()) return false;
  if (!ActOnSysopKey(ReadSysopKey().key)) return false;
  ShowActivity(nullptr, kSysopTermination);
  LogEvent(kSysopTermination);
  SerialPurgeOut(callerInfo.portNumber);
  AnsiReset();
  OUTPT("\n\r\n\r SYSOP EMERGENCY TERMINATION \n\r\n\r");
  return true;
}

// Sleeps until a key comes at the console or it is gone, calling `gameSaved` for each save of the
// game meanwhile. A local caller has no time-out: each sleep is an hour long, and only a key, a
// save or the host's signal wakes it sooner.
void WaitForLocalKeyOrSave(ConsoleKeyHandler gameSaved) {
  constexpr int kLongSleepTicks = 18 * 3600;
  platform::Console& console = *Sys().console;
  for (;;) {
    CheckHostHangup();
    if (console.Lost()) return;
    platform::Wake wake = Sys().clock->SleepUntilTickOr(
        platform::SleepWatch{.console = true, .saves = true, .ticks = kLongSleepTicks});
    if (wake == platform::Wake::kConsole) return;
    if (wake == platform::Wake::kSaved) gameSaved();
  }
}

// A local keyboard that has ended (the terminal closed, the input ran out, a hang-up came or the
// host asked the door to end) takes the place of a dropped carrier: nothing more can come from
// the caller.
unsigned char ReadLocalKey(ConsoleKeyHandler gameSaved = nullptr) {
  CheckHostHangup();
  if (gameSaved) WaitForLocalKeyOrSave(gameSaved);
  int key = Sys().console->ReadKey();
  if (key == platform::kEndOfInput) EndAsDroppedCarrier();
  return static_cast<unsigned char>(key);
}

// The polls a wait of `ticks` ticks stands for, in ticks: each poll begun counts whole, as the
// time-out counts them.
int PollTicksOf(int ticks) {
  return std::max(kPollStep, (ticks + kPollStep - 1) / kPollStep * kPollStep);
}

unsigned char ReadRemoteKey(ConsoleKeyHandler gameSaved = nullptr) {
  const int port = callerInfo.portNumber;
  int waited = 0;
  for (;;) {
    CheckHostHangup();
    if (CheckSysopKey()) SaveAndExit();
    // The polls of the time-out are slept as one wait, which a key (or a line error) ends as
    // soon as it comes; the poll after it then finds it, and the ticks counted are those of the
    // polls the wait stood for, so the time-out comes when it would poll by poll.
    if (waited == 0) {
      waited = kPollStep;
    } else {
      const int left = std::max(kGiveUpTicks - waited, kPollStep);
      const ConsoleKeyHandler sysopKey = SysopKeyHandler();
      const long chats = ChatsHeld();
      const int polled = PollTicksOf(TicksWaitedUnless(
          left, WaitEnds{.key = true, .consoleKey = sysopKey, .gameSaved = gameSaved}));
      // A wait that a chat came into counts as one poll: the caller was not idle.
      waited += ChatsHeld() == chats ? polled : kPollStep;
      // The wait watched the console to its end, and took a key there as it came.
      if (sysopKey) NoteSysopConsoleLooked();
    }

    unsigned char key = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    int status = SerialReadChar(port, key, waiting, errors);
    bool lineError = (errors & kLineErrorMask) != 0;
    if (status == platform::kSerialOk && !lineError) return key;

    int lineStatus = 0;
    int modemStatus = 0;
    int uart = SerialUartStatus(port, lineStatus, modemStatus);
    if (lineError) {
      if (!(modemStatus & platform::kModemCarrierDetect)) {
        AbortInput("[INPT] Dropped carrier! ", status, errors, uart);
      }
      char message[96];
      std::snprintf(message, sizeof message,
                    "[INPT] UART reports line noise or data overrun[%d:%x/%x]", status, errors,
                    uart);
      LogEvent(message);
      if (status == platform::kSerialOk) return key;  // a key that came with noise still counts
      continue;
    }
    if (status != platform::kSerialNoChar) {
      AbortInput("[INPT] Contact Orvandel Simulations! ", status, errors, uart);
    }
    if (waited >= kGiveUpTicks) AbortInput("[INPT] Timeout! ", status, errors, uart);
  }
}

// Sleeps up to n ticks, waking at once for a key at the console, its end or the host's hang-up.
void WaitForConsoleKey(int n, ConsoleKeyHandler gameSaved) {
  platform::Console& console = *Sys().console;
  const std::uint32_t start = Sys().clock->BiosTicks();
  for (;;) {
    CheckHostHangup();
    if (console.Lost() || console.KeyWaiting()) return;
    if (TicksElapsed(start, Sys().clock->BiosTicks()) >= static_cast<std::uint32_t>(n)) return;
    platform::Wake wake = Sys().clock->SleepUntilTickOr(
        platform::SleepWatch{.console = true, .saves = gameSaved != nullptr});
    if (wake == platform::Wake::kSaved) gameSaved();
  }
}

// A caller the host relays through standard input and output ("/STDIO"): his keys come from the
// console, looked for every 2 ticks as a remote caller's are, and his silence ends the run at the
// same poll as a remote caller's; so does his allowance, while he is idle. There is no UART:
// the time-out's numbers are those of an empty line.
unsigned char ReadStdioKey(ConsoleKeyHandler gameSaved = nullptr) {
  platform::Console& console = *Sys().console;
  int waited = 0;
  for (;;) {
    CheckHostHangup();
    if (waited != 0) {
      if (!runState.ending) LogOffWhenTimeIsUp();
      WaitForConsoleKey(kPollStep, gameSaved);
    }
    waited += kPollStep;
    if (console.Lost() || console.KeyWaiting()) return ReadLocalKey();
    if (waited >= kGiveUpTicks) AbortInput("[INPT] Timeout! ", platform::kSerialNoChar, 0, 0);
  }
}

// Line editing for a "/STDIO" caller, key by key so that his silence times out in a line too:
// echo, backspace and DEL erase (as at the console), carriage return or line feed ends the line;
// a line feed before anything is typed is the end of the last line's CR LF, and an extended key
// has no place in a line.
void GetStdioLine(char* buffer, std::size_t size) {
  std::size_t position = 0;
  for (;;) {
    unsigned char key = ReadWholeKey();
    if (key == kCarriageReturn || (key == kLineFeed && position > 0)) {
      buffer[position] = '\0';
      OUTPT("\n\r");
      return;
    }
    if (key == kLineFeed || key == 0) continue;
    if (key == kBackspace || key == kDelete) {
      if (position == 0) continue;
      OUTPT("\b \b");
      buffer[--position] = '\0';
      continue;
    }
    if (position + 1 >= size) continue;
    buffer[position++] = static_cast<char>(key);
    // A control key is kept but not shown: sent back as it is, it would act on the terminal.
    if (key >= kBlank) {
      const char echo[2] = {static_cast<char>(key), '\0'};
      OUTPT(echo);
    }
  }
}

void GetLocalLine(char* buffer, std::size_t size) {
  CheckHostHangup();
  if (!Sys().console->ReadLine(buffer, size)) EndAsDroppedCarrier();
  CheckHostHangup();  // a line cut short by the host's hang-up is no answer
}

// Line editing for a remote caller: echo, backspace, and no key past the buffer's last free
// byte stored or echoed.
void GetRemoteLine(char* buffer, std::size_t size) {
  std::size_t position = 0;
  for (;;) {
    unsigned char key = INPT();
    if (key == kCarriageReturn) {
      buffer[position] = '\0';
      OUTPT("\n\r");
      return;
    }
    if (key == kBackspace) {
      if (position == 0) continue;
      OUTPT("\b \b");
      buffer[--position] = '\0';
      continue;
    }
    if (position + 1 >= size) continue;
    if (key != 0) {
      const char echo[2] = {static_cast<char>(key), '\0'};
      OUTPT(echo);
    }
    buffer[position++] = static_cast<char>(key);
  }
}

}  // namespace

void TakeSysopKey() {
  if (SysopEscapeTaken()) SaveAndExit();
}

ConsoleKeyHandler SysopKeyHandler() {
  return StatusScreenShown() && !ChatUnderWay() ? TakeSysopKey : nullptr;
}

unsigned char INPT() {
  return KeyWatchingSaves(nullptr);
}

unsigned char KeyWatchingSaves(ConsoleKeyHandler gameSaved) {
  unsigned char key = callerInfo.remote        ? ReadRemoteKey(gameSaved)
                      : runState.callerOnStdio ? ReadStdioKey(gameSaved)
                                               : ReadLocalKey(gameSaved);
  FilterKey(key);
  return key;
}

void GetLine(char* buffer, std::size_t size) {
  if (size == 0) return;
  if (callerInfo.remote) {
    GetRemoteLine(buffer, size);
  } else if (runState.callerOnStdio) {
    GetStdioLine(buffer, size);
  } else {
    GetLocalLine(buffer, size);
  }
}

unsigned char ReadWholeKey() {
  return WholeKeyWatchingSaves(nullptr);
}

unsigned char WholeKeyWatchingSaves(ConsoleKeyHandler gameSaved) {
  unsigned char key = KeyWatchingSaves(gameSaved);
  // An arrow or function key at the console arrives as 0 and a scan code; the scan code must not
  // be taken as a second key (Up would open the help, PgDn ask to quit).
  if (key == 0 && !callerInfo.remote && Sys().console->ScanCodeNext()) Sys().console->ReadKey();
  return key;
}

bool CheckSysopKey() {
  if (!StatusScreenShown() || ChatUnderWay()) return false;
  // Output asks here for every text it sends, hundreds of times in one map: the console is looked
  // at in the first such call of each tick only, a system call a tick. A key typed later in the
  // tick is taken at once by a wait that watches the console (TakeSysopKey), else in the next
  // tick.
  if (runState.sysopConsoleLooked && runState.sysopConsoleLookTick == Sys().clock->BiosTicks())
    return false;
  NoteSysopConsoleLooked();
  return SysopEscapeTaken();
}

int FilterKey(unsigned char& key) {
  if (key >= 0x20 && key <= 0x7F) return 1;
  if (key == kTab) {
    key = kBlank;
    return 1;
  }
  if (key == 0 || key == kBackspace || key == kLineFeed || key == kCarriageReturn ||
      key == kEscape) {
    return 1;
  }
  if (++runState.invalidKeys <= kInvalidKeysLogged) {
    char message[48];
    std::snprintf(message, sizeof message, "[INPT] Invalid character! [hex %x]", key);
    LogEvent(message);
  }
  key = kBlank;
  return 0;
}

void LogInvalidKeysNotLogged() {
  long notLogged = runState.invalidKeys - kInvalidKeysLogged;
  if (notLogged <= 0) return;
  char message[64];
  std::snprintf(message, sizeof message, "[INPT] Invalid character! [%ld more not logged]",
                notLogged);
  LogEvent(message);
}

}  // namespace kx
