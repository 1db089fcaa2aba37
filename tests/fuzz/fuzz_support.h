// What the readers' fuzz targets share: a scratch directory for the input file and the log, and
// the checks of what a read leaves behind.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session/config.h"
#include "session/drop/dropfile.h"
#include "session/line_reader.h"

namespace kx::fuzzing {

inline char scratch[] = "/tmp/kultivax-fuzz-XXXXXX";
inline std::string inputName;

inline void LeaveScratchDirectory() {
  std::remove(inputName.c_str());
  std::remove("KULVA.ERR");
  if (chdir("/") == 0) rmdir(scratch);
}

// Moves into a fresh temporary directory once, so the input file and any log stay out of the
// way; both are removed at the end.
inline void EnterScratchDirectory(const char* input) {
  static bool entered = false;
  if (entered) return;
  inputName = input;
  if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
  std::atexit(LeaveScratchDirectory);
  entered = true;
}

inline void WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(inputName.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

inline void Require(bool holds) {
  if (!holds) std::abort();
}

inline bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

inline bool IsTableSpeed(std::int32_t baud) {
  for (std::int16_t speed : BaudTable)
    if (speed == baud) return true;
  return false;
}

// No forced speed, none by a zero, and two forced speeds that leave the drop file's line unread.
constexpr std::int16_t kForcedSpeeds[4] = {-1, 0, 1200, 4800};

// Reads the drop file `fileName` made of the input: the first byte picks the forced speed of
// the configuration, the rest is the file. The read must never overrun a field; it refuses a
// file without a name and otherwise leaves a caller the rest of the door can serve: a name
// without control characters (an 8-bit CSI among them), a port word, a speed, and a line whose
// kind agrees with it (a socket may come without a handle: the run then finds it is none). True
// when a caller was read.
inline bool FuzzDropFile(const char* fileName, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  EnterScratchDirectory(fileName);
  WriteInput(data + 1, size - 1);
  ResetDoorConfig();
  ResetCallerInfo();
  std::snprintf(doorConfig.dropFilePath, sizeof doorConfig.dropFilePath, "%s", fileName);
  doorConfig.forcedBaud = kForcedSpeeds[data[0] % 4];
  bool read = BBSread();

  const CallerInfo& c = callerInfo;
  Require(Terminated(c.callerName, sizeof c.callerName));
  Require(Terminated(c.portName, sizeof c.portName));
  if (!read) {
    Require(std::strcmp(c.callerName, "UNKNOWN") == 0);
    std::remove("KULVA.ERR");  // the refusal's log line; the log would grow run after run
    return false;
  }
  Require(HasNonBlank(c.callerName));
  for (const char* p = c.callerName; *p != '\0'; ++p)
    Require(static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F &&
            static_cast<unsigned char>(*p) != 0x9B);
  Require(std::strlen(c.portName) >= 1 && std::strlen(c.portName) <= 4);
  Require(c.baudRate >= 1);
  if (doorConfig.forcedBaud >= 1) Require(c.baudRate == 2400);  // the speed line is unread
  Require(c.portNumber >= 0 && c.portNumber <= 9);
  Require(!c.remote || c.portNumber != 0);
  Require(c.remote == (c.lineKind != LineKind::kConsole));
  Require(c.lineHandle >= kNoLineHandle);
  return true;
}

}  // namespace kx::fuzzing
