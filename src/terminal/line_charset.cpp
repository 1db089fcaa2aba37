// The caller's character set: the UTF-8 layer put in front of his line's backend, and the
// question to his terminal, a probe of two cursor position reports around one UTF-8 character.
#include "terminal/line_charset.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/utf8_line.h"
#include "session/drop/dropfile.h"
#include "terminal/serial.h"
#include "terminal/status_screen.h"

namespace kx {

namespace {

using platform::Sys;

constexpr int kTransmitQueue = 256;  // as OpenPort opens the line
// A cursor position request, e acute in UTF-8 (two places on a code page 437 terminal, which
// shows its two bytes as a frame piece and a sign; one on a UTF-8 one), and a second request.
constexpr char kProbe[] = "\x1b[6n\xC3\xA9\x1b[6n";
constexpr int kAnswerTicks = 18;  // about a second

// A cursor position report, "ESC [ row ; column R", read a byte at a time; other bytes are
// passed over.
struct ReportReader {
  int stage = 0;  // 0 outside, 1 after ESC, 2 in the row, 3 in the column
  int row = 0;
  int column = 0;
};

// Takes one byte; true when it ends a whole report, whose place is then in `reader`.
bool ReadReportByte(ReportReader& reader, unsigned char byte) {
  constexpr int kMostDigits = 10000;
  if (byte == 0x1B) {
    reader = ReportReader{.stage = 1};
    return false;
  }
  bool digit = byte >= '0' && byte <= '9';
  switch (reader.stage) {
    case 1:
      reader.stage = byte == '[' ? 2 : 0;
      return false;
    case 2:
      if (digit && reader.row < kMostDigits) {
        reader.row = reader.row * 10 + (byte - '0');
      } else if (byte == ';') {
        reader.stage = 3;
      } else {
        reader.stage = 0;
      }
      return false;
    case 3:
      if (digit && reader.column < kMostDigits) {
        reader.column = reader.column * 10 + (byte - '0');
        return false;
      }
      reader.stage = 0;
      return byte == 'R';
    default:
      return false;
  }
}

struct Place {
  int row;
  int column;
};

// Reads the terminal's answers until two reports came or the time is up; how many came.
int ReadTwoReports(Place (&places)[2]) {
  const int port = callerInfo.portNumber;
  const std::uint32_t start = Sys().clock->BiosTicks();
  ReportReader reader;
  int reports = 0;
  for (;;) {
    unsigned char byte = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    while (reports < 2 && SerialReadChar(port, byte, waiting, errors) == platform::kSerialOk) {
      if (ReadReportByte(reader, byte)) places[reports++] = {reader.row, reader.column};
    }
    if (reports == 2) return reports;
    if (TicksElapsed(start, Sys().clock->BiosTicks()) >= kAnswerTicks) return reports;
    WaitTicksUnless(1, WaitEnds{.key = true});
  }
}

void SendRaw(const char* bytes) {
  int sent = 0;
  SerialSend(callerInfo.portNumber, static_cast<int>(std::strlen(bytes)), bytes, sent);
}

// Blanks the places the probe's character took and puts the cursor back where it stood.
void EraseProbe(const Place& before, int places) {
  char erase[48];
  std::snprintf(erase, sizeof erase, "\x1b[%d;%dH%.*s\x1b[%d;%dH", before.row, before.column,
                places, "  ", before.row, before.column);
  SendRaw(erase);
}

platform::Utf8Line& Utf8Layer() {
  static platform::Utf8Line layer;
  return layer;
}

void ServeLineInUtf8() {
  platform::Utf8Line& layer = Utf8Layer();
  if (Sys().serial == &layer) return;
  layer.Wrap(Sys().serial, kTransmitQueue);
  Sys().serial = &layer;
}

}  // namespace

bool CallerTerminalIsUtf8() {
  SendRaw(kProbe);
  Place places[2] = {};
  int reports = ReadTwoReports(places);
  if (reports < 2) {
    // Without an answer the character is taken to have drawn two places.
    SendRaw("\b\b  \b\b");
    return false;
  }
  int moved = places[1].row == places[0].row ? places[1].column - places[0].column : 0;
  EraseProbe(places[0], moved == 1 ? 1 : 2);
  return moved == 1;
}

void ChooseLineCharset(LineCharset said) {
  if (said == LineCharset::kCp437 || !callerInfo.remote) return;
  bool utf8 = said == LineCharset::kUtf8 || (callerInfo.ansi && CallerTerminalIsUtf8());
  if (utf8) ServeLineInUtf8();
  ShowLineCharset(utf8 ? "UTF-8" : "CP437");
}

}  // namespace kx
