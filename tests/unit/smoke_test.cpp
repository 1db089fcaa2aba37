// The fake platform installs itself and the records start at their start-up values.
#include <gtest/gtest.h>

#include "session/drop/dropfile.h"
#include "support/fake_platform.h"

namespace kx::testing {

TEST(FakePlatform, StartsWithStartUpRecords) {
  FakePlatform fake;
  EXPECT_STREQ(callerInfo.callerName, "UNKNOWN");
  EXPECT_EQ(platform::Sys().clock, &fake.clock);
}

}  // namespace kx::testing
