// The caller record in the tests of the drop file readers: its start-up values and a check of
// every field against the record a file should give.
#pragma once

#include <gtest/gtest.h>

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
