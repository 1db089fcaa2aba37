// The real program in an empty temporary game directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(Spine, EndsWithStatusZeroInAnEmptyDirectory) {
  char pattern[] = "/tmp/kultivax-e2e-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::string command = "cd '" + dir + "' && '" KX_BINARY "' </dev/null >/dev/null 2>&1";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
