// The warnings about configuration lines: what each line may hold, and the sentence that tells
// the sysop which line, which setting, what is wrong with it and what the door uses instead.
#include "session/config_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/lifecycle.h"
#include "session/config.h"
#include "session/failure_line.h"
#include "session/line_reader.h"
#include "timekeeping/event_log.h"

namespace kx {
namespace {

// The longest text of a line quoted in a warning.
constexpr std::size_t kQuoteLength = 24;
constexpr std::size_t kProblemSize = 128;
constexpr std::size_t kWarningSize = 400;

// A run of more than this many door minutes no longer fits the 16-bit count of seconds left.
constexpr std::int16_t kMostDoorMinutes = 546;
constexpr std::uint16_t kFeatureBits = 0x7F;

// Where the game parameters' ranges (game/lifecycle.h) put each number on line 12.
constexpr int kThresholdParam = 4;
constexpr int kResourceCount = 3;
constexpr const char* kResourceNames[kResourceCount] = {"the feedings", "the radiation units",
                                                        "the vaccines"};

// A line's text as a warning quotes it: at most kQuoteLength characters, cut with "...".
struct Quote {
  char text[kQuoteLength + 6];
};

Quote Quoted(const char* text, std::size_t length) {
  Quote quote;
  bool cut = length > kQuoteLength;
  std::snprintf(quote.text, sizeof quote.text, "\"%.*s%s\"",
                static_cast<int>(cut ? kQuoteLength : length), text, cut ? "..." : "");
  return quote;
}

// The first word of `line`, quoted.
Quote QuotedWord(const char* line) {
  const char* word = SkipWhite(line);
  std::size_t length = 0;
  while (word[length] != '\0' && !IsWhite(word[length])) ++length;
  return Quoted(word, length);
}

// `line` from `at` to its line end, quoted.
Quote QuotedRest(const char* at) {
  std::size_t length = std::strcspn(at, "\r\n");
  return Quoted(at, length);
}

// Says `what` on standard error and in the log.
void Tell(const char (&what)[kWarningSize]) {
  TellFailure(what);
  char message[kWarningSize + 16];
  std::snprintf(message, sizeof message, "[CFGread] %s.", what);
  LogLastingEvent(message);
}

// Says what is wrong with line `number` of the file at `path` and what the door does about it.
void Warn(const char* path, int number, const char* setting, const char* problem,
          const char* used) {
  char what[kWarningSize];
  std::snprintf(what, sizeof what, "%s line %d, %s: %s, so %s", path, number, setting, problem,
                used);
  Tell(what);
}

// What a line that should hold a number of `kind` holds instead.
void NoNumber(char (&problem)[kProblemSize], const char* line, const char* kind) {
  if (*SkipWhite(line) == '\0')
    std::snprintf(problem, sizeof problem, "the line is empty");
  else
    std::snprintf(problem, sizeof problem, "%s is no %s", QuotedWord(line).text, kind);
}

// Lines 1 and 2: a name longer than its field is cut.
void CheckText(const char* path, int number, const char* setting, const char* line,
               std::size_t size) {
  std::size_t length = 0;
  while (length < kLinePiece && line[length] != '\0' && line[length] != '\n') ++length;
  if (length < size) return;
  char problem[kProblemSize];
  std::snprintf(problem, sizeof problem, "the line is longer than %zu characters", size - 1);
  char used[kProblemSize];
  std::snprintf(used, sizeof used, "its first %zu are used", size - 1);
  Warn(path, number, setting, problem, used);
}

// Lines 5 to 8: one word, which `field` of `size` bytes holds now.
void CheckWord(const char* path, int number, const char* setting, const char* line,
               const char* field, std::size_t size) {
  char word[kLinePiece];
  char used[kProblemSize];
  if (!ReadWord(line, word, sizeof word)) {
    std::snprintf(used, sizeof used, "%s is used", field);
    Warn(path, number, setting, "the line holds no word", used);
    return;
  }
  if (std::strlen(word) < size) return;
  char problem[kProblemSize];
  std::snprintf(problem, sizeof problem, "%s is longer than %zu characters", QuotedWord(line).text,
                size - 1);
  std::snprintf(used, sizeof used, "its first %zu are used", size - 1);
  Warn(path, number, setting, problem, used);
}

// A line read as a 16-bit decimal number, which `value` holds now; `noNumber` says what a line
// without one leaves. True when the line held a number within the 16-bit range.
bool CheckNumber(const char* path, int number, const char* setting, const char* line,
                 std::int16_t value, const char* noNumber) {
  char problem[kProblemSize];
  std::int32_t written = 0;
  if (!ReadDecimal(line, written)) {
    NoNumber(problem, line, "number");
    Warn(path, number, setting, problem, noNumber);
    return false;
  }
  if (written == value) return true;
  std::snprintf(problem, sizeof problem, "%s is outside -32768 to 32767", QuotedWord(line).text);
  char used[kProblemSize];
  std::snprintf(used, sizeof used, "%d is used", value);
  Warn(path, number, setting, problem, used);
  return false;
}

// Line 10, read as a number: a run has at least a minute, and at most what its clock can count.
void CheckDoorMinutes(const char* path, const char* line) {
  std::int16_t minutes = doorConfig.doorMinutes;
  if (minutes >= 1 && minutes <= kMostDoorMinutes) return;
  char problem[kProblemSize];
  const char* used = "a caller has no time to play";
  if (minutes > kMostDoorMinutes) {
    std::snprintf(problem, sizeof problem, "%s is more than %d, the longest run the door can time",
                  QuotedWord(line).text, kMostDoorMinutes);
    used = "a run lasts 546 minutes at the most";
  } else {
    std::snprintf(problem, sizeof problem, "%s is less than 1", QuotedWord(line).text);
  }
  Warn(path, 10, "the door minutes", problem, used);
}

// Line 11: a hexadecimal number of the feature bits.
void CheckOptions(const char* path, const char* line) {
  char problem[kProblemSize];
  std::uint16_t written = 0;
  if (!ReadHex(line, written)) {
    NoNumber(problem, line, "hexadecimal number");
    Warn(path, 11, "the options", problem, "0 is used and no feature is on");
    return;
  }
  std::uint16_t options = doorConfig.options;
  if ((options & ~kFeatureBits) == 0) return;
  std::snprintf(problem, sizeof problem, "%s holds bits that are no feature (%04X)",
                QuotedWord(line).text, options & ~kFeatureBits);
  char used[kProblemSize];
  std::snprintf(used, sizeof used, "%04X is used and those bits do nothing", options);
  Warn(path, 11, "the options", problem, used);
}

// Line 14, read as a number: a forced speed is one of the table's, or none.
void CheckForcedSpeed(const char* path, const char* line) {
  std::int16_t baud = doorConfig.forcedBaud;
  if (baud < 1 || IsTableSpeed(baud)) return;
  char problem[kProblemSize];
  std::snprintf(problem, sizeof problem, "%s is none of 300, 1200, 2400, 9600 and 19200",
                QuotedWord(line).text);
  Warn(path, 14, "the forced speed", problem, "2400 is used");
}

// The end of the decimal number at the start of `text` (white space, a sign and digits), as a
// new game reads the game parameters.
const char* NumberEnd(const char* text) {
  text = SkipWhite(text);
  if (*text == '-' || *text == '+') ++text;
  while (*text >= '0' && *text <= '9') ++text;
  return text;
}

// Line 12: the five numbers a new game reads, up to the first text that is no number, and their
// ranges. What a new game takes for a missing or out-of-range number is told.
void CheckGameParams(const char* path, const char* line) {
  std::int32_t values[kGameParamCount] = {};
  const char* words[kGameParamCount] = {};
  int count = 0;
  const char* at = line;
  while (count < kGameParamCount && ReadDecimal(at, values[count])) {
    words[count++] = SkipWhite(at);
    at = NumberEnd(at);
  }
  char stop[kProblemSize];
  if (*SkipWhite(at) == '\0')
    std::snprintf(stop, sizeof stop, "the line ends before it");
  else
    std::snprintf(stop, sizeof stop, "reading stops at %s", QuotedRest(SkipWhite(at)).text);
  char problem[kProblemSize];
  // The fourth number is a place holder: any number, needed only to reach the fifth.
  for (int i = 0; i < kResourceCount; ++i) {
    if (i >= count) {
      Warn(path, kGameParamLineNumber, kResourceNames[i], stop, "0 is used and none are given");
    } else if (values[i] < 0 || values[i] > kResourceMost) {
      std::snprintf(problem, sizeof problem, "%s is outside 0 to %d", QuotedWord(words[i]).text,
                    kResourceMost);
      char used[kProblemSize];
      std::snprintf(used, sizeof used, "%d is used", kResourceDefault);
      Warn(path, kGameParamLineNumber, kResourceNames[i], problem, used);
    }
  }
  const char* threshold = "the win threshold";
  if (count <= kThresholdParam) {
    Warn(path, kGameParamLineNumber, threshold, stop,
         "a new game keeps the threshold of the game before (100 for the first game)");
  } else if (values[kThresholdParam] < kThresholdLeast ||
             values[kThresholdParam] > kThresholdMost) {
    std::snprintf(problem, sizeof problem, "%s is outside %d to %d",
                  QuotedWord(words[kThresholdParam]).text, kThresholdLeast, kThresholdMost);
    char used[kProblemSize];
    std::snprintf(used, sizeof used, "%d is used", kThresholdLeast);
    Warn(path, kGameParamLineNumber, threshold, problem, used);
  }
}

void CheckLine(const char* path, int number, const char* line) {
  const DoorConfig& c = doorConfig;
  switch (number) {
    case 1:
      CheckText(path, 1, "the BBS name", line, sizeof c.bbsName);
      break;
    case 2:
      CheckText(path, 2, "the sysop's name", line, sizeof c.sysopName);
      break;
    case 5:
      CheckWord(path, 5, "the drop file", line, c.dropFilePath, sizeof c.dropFilePath);
      break;
    case 6:
      CheckWord(path, 6, "the report bulletins", line, c.reportBase, sizeof c.reportBase);
      break;
    case 7:
      CheckWord(path, 7, "the winners bulletins", line, c.winnersBase, sizeof c.winnersBase);
      break;
    case 8:
      CheckWord(path, 8, "the exit screen", line, c.exitScreenFile, sizeof c.exitScreenFile);
      break;
    case 9:
      CheckNumber(path, 9, "the plays per day", line, c.playsPerDay, "there is no limit");
      break;
    case 10:
      if (CheckNumber(path, 10, "the door minutes", line, c.doorMinutes, "15 is used"))
        CheckDoorMinutes(path, line);
      break;
    case 11:
      CheckOptions(path, line);
      break;
    case 12:
      CheckGameParams(path, line);
      break;
    case 13:
      CheckNumber(path, 13, "the turn limit", line, c.maxTurns, "there is no turn limit");
      break;
    case 14:
      if (CheckNumber(path, 14, "the forced speed", line, c.forcedBaud, "no speed is forced"))
        CheckForcedSpeed(path, line);
      break;
    default:
      break;  // lines 3 and 4 are read and not used: whatever they hold does no harm
  }
}

// The lines after the last one the file has keep their start-up values.
void CheckLineCount(const char* path, int count) {
  if (count == kConfigLineCount) return;
  char what[kWarningSize];
  if (count == 0) {
    std::snprintf(what, sizeof what, "%s holds no line, so every setting keeps its start-up value",
                  path);
  } else if (count + 1 == kConfigLineCount) {
    std::snprintf(what, sizeof what, "%s ends after line %d, so line %d keeps its start-up value",
                  path, count, kConfigLineCount);
  } else {
    std::snprintf(what, sizeof what,
                  "%s ends after line %d, so lines %d to %d keep their start-up values", path,
                  count, count + 1, kConfigLineCount);
  }
  Tell(what);
}

}  // namespace

bool IsTableSpeed(std::int16_t baud) {
  for (std::int16_t speed : BaudTable)
    if (speed == baud) return true;
  return false;
}

void WarnAboutConfigLines(const char* path, const ConfigText& text) {
  for (int number = 1; number <= text.count; ++number)
    CheckLine(path, number, text.lines[number - 1]);
  CheckLineCount(path, text.count);
}

}  // namespace kx
