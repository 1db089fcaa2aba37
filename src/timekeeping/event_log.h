// The sysop's event log KULVA.ERR: a caller line per entry with an optional message, the
// creation line of a new log and the daily trimming.
#pragma once

#include <cstdint>

namespace kx {

constexpr const char* kLogFile = "KULVA.ERR";
constexpr const char* kLogCopy = "KULVA.TMP";

// Appends a caller line and, when `message` is not null, the message, in one write.
void LogEvent(const char* message);
// As LogEvent, for a line the sysop must still find after a new game's log is started: the log
// that holds it is kept, the creation line after it.
void LogLastingEvent(const char* message);
// Starts the log of a new game with its creation line: a log that holds only this run's lines is
// emptied first, one with lines of other runs keeps them (created when missing).
void LogCreated(const char* message);
// Drops the oldest part of the log at `path` once it has reached `limit` bytes. 1 when trimmed.
int TRIM(const char* path, std::int16_t limit);

}  // namespace kx
