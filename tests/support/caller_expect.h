// The caller record in the tests of the drop file readers: its start-up values and a check of
// every field against the record a file should give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/drop/dropfile.h"

namespace kx::testing {

// The start-up values, leaving the caller in use as he is.
inline CallerInfo StartUpCaller() {
  CallerInfo inUse = callerInfo;
  ResetCallerInfo();
  CallerInfo startUp = callerInfo;
  callerInfo = inUse;
  return startUp;
}

// A complete CALLINFO.BBS of 29 lines for a remote caller on COM2 with a screen of 24 rows; the
// lines the door skips hold text that would change a field if it were read in the wrong place.
inline std::vector<std::string> CallinfoLines() {
  std::vector<std::string> lines(29, "1 REMOTE COLOR");
  lines[0] = "JOHN CALLER";
  lines[1] = "3";
  lines[4] = "40";
  lines[5] = "COLOR";
  lines[22] = "24";
  lines[27] = "REMOTE";
  lines[28] = "COM2";
  return lines;
}

inline void ExpectCaller(const CallerInfo& want) {
  const CallerInfo& got = callerInfo;
  EXPECT_STREQ(got.callerName, want.callerName);
  EXPECT_EQ(got.baudRate, want.baudRate);
  EXPECT_EQ(got.minutesLeft, want.minutesLeft);
  EXPECT_EQ(got.ansi, want.ansi);
  EXPECT_EQ(got.screenLines, want.screenLines);
  EXPECT_EQ(got.screenMeasure, want.screenMeasure);
  EXPECT_EQ(got.remote, want.remote);
  EXPECT_STREQ(got.portName, want.portName);
  EXPECT_EQ(got.portNumber, want.portNumber);
  EXPECT_EQ(got.lineKind, want.lineKind);
  EXPECT_EQ(got.lineHandle, want.lineHandle);
  EXPECT_EQ(got.nodeNumber, want.nodeNumber);
}

}  // namespace kx::testing
