// The watch for saves on real files: a rename onto the game file in the directory is seen once,
// other renames and writes are not, and a sleep that watches saves wakes for one.
#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>

#include "platform/linux/files.h"
#include "support/fake_platform.h"

namespace kx::testing {
namespace {

void Write(const char* path) {
  std::ofstream(path, std::ios::binary) << "game";
}

TEST(LinuxSaveWatch, SeesEachRenameOntoTheGameFileOnceAndNothingElse) {
  FakePlatform fake;  // a fresh directory
  platform::LinuxFileSystem files;
  platform::LinuxFileSystem otherNode;
  ASSERT_TRUE(files.WatchRenamesOnto(".", "KULVA.DAT"));
  EXPECT_FALSE(files.TakeRenames());
  Write("KULVA.DAT.NEW");
  Write("KULVA.ERR");
  ASSERT_TRUE(otherNode.Rename("KULVA.DAT.NEW", "KULVA.OLD"));
  EXPECT_FALSE(files.TakeRenames());

  Write("KULVA.DAT.NEW");
  ASSERT_TRUE(otherNode.Rename("KULVA.DAT.NEW", "KULVA.DAT"));
  platform::WaitWatch watch = files.RenameWatch();
  pollfd in{watch.descriptor, POLLIN, 0};
  EXPECT_EQ(poll(&in, 1, 0), 1);  // what a sleeping door polls is readable at once
  EXPECT_TRUE(files.TakeRenames());
  EXPECT_FALSE(files.TakeRenames());
  EXPECT_EQ(poll(&in, 1, 0), 0);
}

}  // namespace
}  // namespace kx::testing
