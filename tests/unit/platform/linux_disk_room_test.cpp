// Whether a save fits on the disk, from the figures statvfs gives: whole blocks, the blocks and
// file slots kept back for root, and file systems that count no file slots.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "platform/linux/files.h"

namespace kx::testing {
namespace {

TEST(LinuxDiskRoom, AFileFitsInTheWholeBlocksAndTheFileSlotsItsAccountMayUse) {
  struct Case {
    const char* name;
    unsigned long blockSize;                              // f_frsize
    unsigned long long free, available;                   // f_bfree, f_bavail: blocks
    unsigned long long slots, freeSlots, availableSlots;  // f_files, f_ffree, f_favail
    std::size_t bytes;
    bool root;
    bool room;
  };
  const Case cases[] = {
      {"plenty", 4096, 100, 100, 1000, 500, 500, 4100, false, true},
      {"exactly the blocks left", 4096, 2, 2, 1000, 500, 500, 8192, false, true},
      {"one byte into a block more", 4096, 2, 2, 1000, 500, 500, 8193, false, false},
      {"less than a block, none left", 4096, 0, 0, 1000, 500, 500, 1, false, false},
      {"blocks kept for root, a sysop's run", 4096, 10, 0, 1000, 500, 500, 4100, false, false},
      {"blocks kept for root, root's run", 4096, 10, 0, 1000, 500, 500, 4100, true, true},
      {"slots kept for root, a sysop's run", 4096, 100, 100, 1000, 5, 0, 4100, false, false},
      {"slots kept for root, root's run", 4096, 100, 100, 1000, 5, 0, 4100, true, true},
      {"no slot left even for root", 4096, 100, 100, 1000, 0, 0, 4100, true, false},
      {"no slots counted at all", 4096, 100, 100, 0, 0, 0, 4100, false, true},
      {"no block size given", 0, 0, 0, 1000, 0, 0, 4100, false, true},
  };
  for (const Case& c : cases) {
    struct statvfs disk {};
    disk.f_frsize = c.blockSize;
    disk.f_bfree = c.free;
    disk.f_bavail = c.available;
    disk.f_files = c.slots;
    disk.f_ffree = c.freeSlots;
    disk.f_favail = c.availableSlots;
    EXPECT_EQ(platform::RoomOnDisk(disk, c.bytes, c.root), c.room) << c.name;
  }
}

}  // namespace
}  // namespace kx::testing
