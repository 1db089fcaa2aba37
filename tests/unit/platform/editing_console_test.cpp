// The consoles' shared output gathering, seen write by write: a UTF-8 console's character whose
// bytes do not fit in what is left of the gathering leaves whole with the next write.
#include "platform/editing_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::testing {
namespace {

// An editing console over no system: each write of its output is kept as it came.
class RecordingConsole : public platform::EditingConsole {
 public:
  using EditingConsole::EditingConsole;
  bool Lost() override { return false; }
  bool OutputIsTerminal() override { return false; }

  std::vector<std::string> writes;

 protected:
  void WriteOut(const char* bytes, std::size_t length) override {
    writes.emplace_back(bytes, length);
  }
  int NextEntry(bool) override { return platform::kEndOfInput; }
};

TEST(EditingConsole, AUtf8CharacterNeverGoesPastTheEndOfTheGathering) {
  // 4095 bytes gathered leave room for one more: the frame's three UTF-8 bytes go in a later
  // write, never past the end of the gathering's 4096 bytes.
  RecordingConsole console(true);
  std::string text(4095, 'a');
  text += '\xB3';
  console.Gather(text.data(), text.size());
  console.Flush();
  std::string written;
  for (const std::string& write : console.writes) {
    EXPECT_LE(write.size(), 4096u);  // what the gathering holds
    written += write;
  }
  EXPECT_EQ(written, std::string(4095, 'a') + "\u2502");
}

}  // namespace
}  // namespace kx::testing
