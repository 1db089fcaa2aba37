// Terminal output: every text for the caller goes through OUTPT, to the console in a local run
// (gathered, a screen at a time) and into the port's transmit queue in a remote one, where it
// waits for room, gives up after about two minutes and watches the carrier and the sysop's
// termination key.
#include "terminal/output.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "session/drop/dropfile.h"
#include "session/run.h"
#include "terminal/hangup.h"
#include "terminal/input.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"
#include "timekeeping/event_log.h"

namespace kx {

namespace {

using platform::Sys;

constexpr int kQueueSize = 256;  // the transmit queue as the room rule counts it
constexpr int kSpareRoom = 8;    // a text goes in only with this much room beyond it
constexpr int kLongestPiece = kQueueSize - kSpareRoom;  // 248: the most one offer can meet
constexpr int kWaitStep = 6;                            // ticks between two looks at the queue
constexpr int kGiveUpTicks = 2184;                      // about 120 seconds
constexpr int kMostWaitingForClr = 8;

// Shows the failure on the status screen, logs it and ends the run with the game saved.
[[noreturn]] void AbortRun(const char* message) {
  ShowActivity("ABORT!", message);
  LogEvent(message);
  SaveAndExit();
}

// The carrier bit of the UART status word.
int CarrierBit() {
  int lineStatus = 0;
  int modemStatus = 0;
  SerialUartStatus(callerInfo.portNumber, lineStatus, modemStatus);
  return modemStatus & platform::kModemCarrierDetect;
}

int WaitingToSend(int& status) {
  int count = 0;
  status = SerialOutQueued(callerInfo.portNumber, count);
  return count;
}

// The rest of a text as it goes on the line: its bytes there, and those of its first character
// (one, or up to three on a line that sends UTF-8).
struct LineRest {
  int bytes;
  int first;
};

LineRest RestOnTheLine(const char* rest, int remaining) {
  return {SerialLineBytes(rest, remaining), SerialLineBytes(rest, remaining > 0 ? 1 : 0)};
}

// Room that must be free before the rest of a text is offered. A rest that fits the queue goes
// in whole, with the spare room beside it; a longer rest goes in piece by piece, as soon as its
// next character fits beside the spare room, so it never has to wait for room it can never get.
bool RoomFor(const LineRest& rest, int freeRoom) {
  if (rest.bytes <= kLongestPiece) return rest.bytes + kSpareRoom <= freeRoom;
  return freeRoom - kSpareRoom >= rest.first;
}

// The most bytes that may wait in the queue for RoomFor to hold.
int MostWaitingFor(const LineRest& rest) {
  if (rest.bytes <= kLongestPiece) return kQueueSize - kSpareRoom - rest.bytes;
  return kQueueSize - kSpareRoom - rest.first;
}

// How much of the rest to offer: all that the room allows, keeping the spare room unless the
// wait has run out, when whatever fits is pushed in.
int OfferSize(int remaining, int freeRoom, bool roomMet) {
  int limit = roomMet && remaining > kLongestPiece ? freeRoom - kSpareRoom : freeRoom;
  if (limit < 0) limit = 0;
  return remaining < limit ? remaining : limit;
}

void SendRemote(const char* text) {
  int remaining = static_cast<int>(std::strlen(text));
  int sent = 0;
  int waited = 0;
  int status = platform::kSerialOk;
  do {
    // The room rule counts the rest as it goes on the line, which may be longer in UTF-8.
    const LineRest onTheLine = RestOnTheLine(text + sent, remaining);
    int freeRoom = 0;
    bool roomMet = false;
    for (;;) {
      if (CheckSysopKey()) SaveAndExit();
      int queueStatus = 0;
      freeRoom = kQueueSize - WaitingToSend(queueStatus);
      roomMet = RoomFor(onTheLine, freeRoom);
      // The wait ends as soon as the device has taken enough for the room; the look after it
      // then finds the room, and the steps counted stay the steps the give-up counts.
      if (!roomMet)
        WaitTicksUnless(kWaitStep, WaitEnds{.mostWaiting = MostWaitingFor(onTheLine),
                                            .consoleKey = SysopKeyHandler()});
      waited += kWaitStep;
      if (roomMet || waited >= kGiveUpTicks) break;
    }
    int taken = 0;
    int offer =
        SerialTextFitting(text + sent, remaining, OfferSize(onTheLine.bytes, freeRoom, roomMet));
    status = SerialSend(callerInfo.portNumber, offer, text + sent, taken);
    remaining -= taken;
    sent += taken;
    if (taken > 0) waited = 0;
  } while (remaining > 0 && waited < kGiveUpTicks);
  // Text still unsent when the wait ran out found no room at the last offer: the queue is
  // full, even where the port called an offer of nothing a success.
  if (remaining > 0 && status == platform::kSerialOk) status = platform::kSerialQueueFull;

  char message[64];
  if (status == platform::kSerialQueueFull && waited >= kGiveUpTicks) {
    std::snprintf(message, sizeof message, "[OUTPT] I/O Timeout! [%d:0/0]", status);
    AbortRun(message);
  }
  if (status == platform::kSerialOk) return;
  int carrier = CarrierBit();
  if (carrier) return;  // the line is still up: the rest of the text is lost
  std::snprintf(message, sizeof message, "[OUTPT] Dropped Carrier! [%d:0/%x]", status, carrier);
  AbortRun(message);
}

}  // namespace

void OUTPT(const char* text) {
  CheckHostHangup();
  if (!callerInfo.remote) {
    // Gathered with the rest of the screen; it leaves before the door next waits.
    Sys().console->Gather(text, std::strlen(text));
    return;
  }
  SendRemote(text);
}

void OUTclr() {
  CheckHostHangup();
  if (!callerInfo.remote) return;
  int waited = 0;
  int status = 0;
  int waiting = 0;
  for (;;) {
    if (CheckSysopKey()) SaveAndExit();
    waiting = WaitingToSend(status);
    if (waiting > kMostWaitingForClr)
      WaitTicksUnless(kWaitStep,
                      WaitEnds{.mostWaiting = kMostWaitingForClr, .consoleKey = SysopKeyHandler()});
    waited += kWaitStep;
    if (waiting <= kMostWaitingForClr || waited >= kGiveUpTicks) break;
  }
  char message[64];
  if (waiting > kMostWaitingForClr) {
    std::snprintf(message, sizeof message, "[OUTclr] Timeout! [%d:0/0]", status);
    AbortRun(message);
  }
  if (status == platform::kSerialOk) return;
  int carrier = CarrierBit();
  if (carrier) return;
  std::snprintf(message, sizeof message, "[OUTclr] Dropped Carrier! [%0d:0/%x]", status, carrier);
  AbortRun(message);
}

}  // namespace kx
