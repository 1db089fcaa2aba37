// The sysop's event log KULVA.ERR: a caller line per entry with an optional message, the
// creation line of a new log and the daily trimming.
#pragma once

#include <cstdint>

namespace kx {

constexpr const char* kLogFile = "KULVA.ERR";
constexpr const char* kLogCopy = "KULVA.TMP";

// Appends a caller line and, when `message` is not null, the message.
void LogEvent(const char* message);
// Empties (or creates) the log and writes its creation line.
void LogCreated(const char* message);
// Drops the oldest part of the log at `path` once it has reached `limit` bytes. 1 when trimmed.
int TRIM(const char* path, std::int16_t limit);

}  // namespace kx
