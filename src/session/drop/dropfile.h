// Who the caller is and how he is connected, as the BBS describes him in its drop file.
#pragma once

#include <cstdint>

namespace kx {

// What carries a caller's line.
enum class LineKind : std::uint8_t {
  kConsole,       // the local console: standard input and output
  kSerialDevice,  // a terminal device: COMn, or one the BBS opened and handed over
  kTelnetSocket,  // a connected telnet socket the BBS opened and handed over
};

// The handle of a line the door opens itself rather than receiving it from the BBS.
constexpr int kNoLineHandle = -1;
// The port number of a line the BBS hands over: the one line of the run, never a COMn device.
constexpr std::int16_t kHandedLinePort = 1;

// What the screen length of a drop file counts.
enum class ScreenMeasure : std::uint8_t {
  kPageLines,     // the 23 lines of a run without a drop file: a page of a text file shows 20
  kTerminalRows,  // the rows of the caller's terminal, which a page of a text file fits in
};

struct CallerInfo {
  char callerName[32];
  // Bits per second as the BBS gave them; a modern host names speeds such as 38400 or 115200,
  // which are kept for the log and the status screen.
  std::int32_t baudRate;
  std::int16_t minutesLeft;
  bool ansi;
  std::int16_t screenLines;
  ScreenMeasure screenMeasure;
  bool remote;
  char portName[6];
  std::int16_t portNumber;
  LineKind lineKind;        // kConsole exactly when the caller is not remote
  int lineHandle;           // the descriptor the BBS opened for the line, or kNoLineHandle
  std::int16_t nodeNumber;  // the BBS's node running this door, 0 when the drop file names none
};

extern CallerInfo callerInfo;

// Sets every field to its start-up value.
void ResetCallerInfo();

// Names the caller's line after the BBS's node, as a sysop looks it up on his host ("NOD3",
// "N12", "N255"); `fallback` when the drop file names no node (or one too long for the word).
void NameLineAfterNode(CallerInfo& caller, const char* fallback);

// Reads the drop file named by the configuration, in the format its name tells. False (with
// the reason logged) when it cannot be opened or names no caller.
bool BBSread();

}  // namespace kx
