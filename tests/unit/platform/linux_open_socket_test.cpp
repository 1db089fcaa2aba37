// Which descriptors the Linux telnet backend can take over: an open socket, and nothing a host
// that relays its caller through standard input and output might name instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/telnet.h"

namespace kx::testing {
namespace {

TEST(LinuxOpenSocket, OnlyAnOpenSocketCanBeTakenOver) {
  platform::LinuxTelnetLine telnet;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  int file = ::open("/dev/null", O_RDWR);
  ASSERT_GE(file, 0);
  EXPECT_TRUE(telnet.CanAdopt(pair[0]));
  EXPECT_FALSE(telnet.CanAdopt(-1));
  EXPECT_FALSE(telnet.CanAdopt(pipeEnds[0]));
  EXPECT_FALSE(telnet.CanAdopt(file));
  for (int fd : {pair[0], pair[1], pipeEnds[0], pipeEnds[1], file}) ::close(fd);
  EXPECT_FALSE(telnet.CanAdopt(pair[0]));  // closed now
}

}  // namespace
}  // namespace kx::testing
