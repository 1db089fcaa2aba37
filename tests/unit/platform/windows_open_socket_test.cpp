// Which handles the Windows telnet backend can take over: the handle of an open socket, and
// nothing a host that relays its caller through standard input and output might name instead.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdint>

#include "platform/windows/telnet.h"

namespace kx::testing {
namespace {

int NumberOf(SOCKET s) {
  return static_cast<int>(static_cast<std::uintptr_t>(s));
}

TEST(WindowsOpenSocket, OnlyAnOpenSocketCanBeTakenOver) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  platform::WindowsTelnetLine telnet;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_TRUE(telnet.CanAdopt(NumberOf(s)));
  EXPECT_FALSE(telnet.CanAdopt(-1));
  closesocket(s);
  EXPECT_FALSE(telnet.CanAdopt(NumberOf(s)));  // closed now
}

}  // namespace
}  // namespace kx::testing
