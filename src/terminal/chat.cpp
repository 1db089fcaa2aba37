// The sysop's chat: the door sleeps on the caller's line and the console at once, and shows each
// key either of them types on both screens, each on lines of his own and in his own colour.
// The caller's allowance is moved on by the chat's length, so his time stands still.
#include "terminal/chat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/hangup.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "terminal/sysop_keys.h"
#include "ui/screen_kit.h"

namespace kx {

namespace {

using platform::Sys;

constexpr int kChatWidth = 78;          // a line of the chat wraps here
constexpr int kQuietSleepTicks = 1092;  // a chat that nobody types in wakes once a minute
constexpr int kMostEarlyWakesPerTick = 32;
constexpr std::uint16_t kLineErrorMask = 0xF3;

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kDelete = 0x7F;

// The chats of this run: the one under way, and how many were held.
struct ChatRecord {
  bool underWay = false;
  long held = 0;
};
ChatRecord chat;

// Marks the chat under way for as long as it is held, however it ends.
struct ChatUnderWayMark {
  ChatUnderWayMark() { chat.underWay = true; }
  ~ChatUnderWayMark() { chat.underWay = false; }
  ChatUnderWayMark(const ChatUnderWayMark&) = delete;
  ChatUnderWayMark& operator=(const ChatUnderWayMark&) = delete;
};

enum class Typist { kNobody, kSysop, kCaller };

// Where the chat's screens stand: who typed last and how far his line has come.
struct ChatScreens {
  Typist typist = Typist::kNobody;
  int column = 0;
};

void ToConsole(const char* text) {
  Sys().console->Write(text, std::strlen(text));
}

void ToBoth(const char* text) {
  OUTPT(text);
  ToConsole(text);
}

void NewLine(ChatScreens& screens) {
  ToBoth("\r\n");
  screens.column = 0;
}

// The typist's colour on both screens: the sysop's yellow, the caller's cyan.
void TakeColourOf(Typist typist) {
  if (typist == Typist::kSysop) {
    AnsiYellow();
    ToConsole("\x1B[1;33m");
  } else {
    AnsiCyan();
    ToConsole("\x1B[1;36m");
  }
}

// Shows a key of the typist's on both screens: Enter ends his line, backspace and DEL erase his
// last character, a printable key is shown on a line of his (another's line is ended first).
// Other keys are not shown.
void ShowTyped(ChatScreens& screens, Typist typist, unsigned char key) {
  if (key == kCarriageReturn) {
    NewLine(screens);
    screens.typist = typist;
    return;
  }
  if (key == kBackspace || key == kDelete) {
    if (screens.typist != typist || screens.column == 0) return;
    ToBoth("\b \b");
    screens.column--;
    return;
  }
  if (key < ' ' || key > '~') return;
  if (screens.typist != typist) {
    if (screens.column > 0) NewLine(screens);
    TakeColourOf(typist);
    screens.typist = typist;
  }
  if (screens.column == kChatWidth) NewLine(screens);
  const char text[2] = {static_cast<char>(key), '\0'};
  ToBoth(text);
  screens.column++;
}

void OpenChatScreens() {
  OUTPT("\n\r\n\r");
  AnsiWhite();
  OUTPT("*** The sysop is here to chat with you ***\n\r\n\r");
  char heading[96];
  std::snprintf(heading, sizeof heading,
                "\x1B[2J\x1B[1;1H\x1B[1;37mChat with %.31s: Alt-C ends it.\x1B[0m\r\n\r\n",
                callerInfo.callerName);
  ToConsole(heading);
}

void CloseChatScreens() {
  AnsiWhite();
  OUTPT("\n\r\n\r*** Back to the game ***\n\r\n\r");
  AnsiReset();
  DrawSysopScreen();
  ShowCallerFields();
}

// The caller's next key, or -1 when none waits; `dropped` is set once his line is gone.
int CallerKey(bool& dropped) {
  const int port = callerInfo.portNumber;
  int count = 0;
  std::uint16_t errors = 0;
  if (SerialInQueued(port, count, errors) != platform::kSerialOk) {
    dropped = true;
    return -1;
  }
  if (count == 0 && errors == 0) return -1;
  if (errors & kLineErrorMask) {
    int lineStatus = 0;
    int modemStatus = 0;
    SerialUartStatus(port, lineStatus, modemStatus);
    // The error is left for the game's next read of the line, which tells the caller's end.
    if (!(modemStatus & platform::kModemCarrierDetect)) {
      dropped = true;
      return -1;
    }
  }
  unsigned char key = 0;
  int waiting = 0;
  std::uint16_t readErrors = 0;
  int status = SerialReadChar(port, key, waiting, readErrors);  // noise on a line still up is lost
  return status == platform::kSerialOk ? key : -1;
}

// Sleeps until the caller or the sysop types, moving the line's output meanwhile. Sleeps that
// keep ending early sleep out the rest of their tick unwatched, so nothing turns the chat into
// a spin.
struct ChatSleeper {
  std::uint32_t tickOfWakes = 0;
  int earlyWakes = 0;

  void Sleep() {
    CheckHostHangup();
    Sys().serial->Pump();
    const int port = callerInfo.portNumber;
    const std::uint32_t now = Sys().clock->BiosTicks();
    if (now != tickOfWakes) {
      tickOfWakes = now;
      earlyWakes = 0;
    }
    platform::SleepWatch watch;
    if (earlyWakes < kMostEarlyWakesPerTick) {
      int waiting = 0;
      bool still = SerialOutQueued(port, waiting) != platform::kSerialOk || waiting == 0;
      watch.port = port;
      watch.console = true;
      watch.ticks = still ? kQuietSleepTicks : 1;
    }
    if (Sys().clock->SleepUntilTickOr(watch) != platform::Wake::kTick) earlyWakes++;
  }
};

// The chat itself, to its end: true when the sysop pressed ESC.
bool HoldChat() {
  platform::Console& console = *Sys().console;
  ChatScreens screens;
  ChatSleeper sleeper;
  for (;;) {
    while (!console.Lost() && console.KeyWaiting()) {
      SysopKeyPress press = ReadSysopKey();
      if (press.key == SysopKey::kChat) return false;
      if (press.key == SysopKey::kTerminate) return true;
      if (press.key == SysopKey::kNone) ShowTyped(screens, Typist::kSysop, press.typed);
      // Hanging up and locking out end the run from the chat too; the time keys and F1 would
      // draw on the status screen, which the chat has in its place.
      if (press.key == SysopKey::kHangUp || press.key == SysopKey::kLockOut)
        ActOnSysopKey(press.key);
    }
    if (console.Lost()) return false;  // no sysop left to chat
    bool dropped = false;
    for (int key = CallerKey(dropped); key >= 0; key = CallerKey(dropped)) {
      ShowTyped(screens, Typist::kCaller, static_cast<unsigned char>(key));
    }
    // A lost line ends the chat; the game's next read of the line finds it and ends the run.
    if (dropped) return false;
    sleeper.Sleep();
  }
}

}  // namespace

bool ChatUnderWay() {
  return chat.underWay;
}

long ChatsHeld() {
  return chat.held;
}

bool ChatWithCaller() {
  const std::int64_t start = Sys().clock->CalendarSeconds();
  bool terminated = false;
  {
    ChatUnderWayMark mark;
    OpenChatScreens();
    terminated = HoldChat();
  }
  chat.held++;
  // The chat's time is none of the caller's.
  runState.runStart += Sys().clock->CalendarSeconds() - start;
  CloseChatScreens();
  return terminated;
}

}  // namespace kx
