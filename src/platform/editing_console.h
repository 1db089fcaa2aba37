// What the Linux and Windows consoles share: output gathered into few writes (shown as UTF-8 for
// a modern terminal), and keys read as DOS's console gave them (an extended key as 0 and its
// scan code, lines edited and echoed here), over the system's own writing and key input.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/console.h"

namespace kx::platform {

class EditingConsole : public Console {
 public:
  explicit EditingConsole(bool utf8) : utf8_(utf8) {}
  EditingConsole(const EditingConsole&) = delete;
  EditingConsole& operator=(const EditingConsole&) = delete;

  // The whole text goes out in one write when it fits, so a screen is not torn apart.
  void Write(const char* bytes, std::size_t length) override;
  void Gather(const char* bytes, std::size_t length) override;
  void Flush() override;
  bool KeyWaiting() override;
  int ReadKey() override;
  bool ReadLine(char* line, std::size_t size) override;
  bool ScanCodeNext() override { return scanCodeNext_; }

 protected:
  // An extended key (a cursor or function key) in the queue of keys: this flag and its scan code.
  static constexpr int kExtendedFlag = 0x100;

  // Writes every byte to the system's output, or drops what a gone or failing one refuses.
  virtual void WriteOut(const char* bytes, std::size_t length) = 0;
  // The next key or extended key, taking keys_ first, with the line feed of a CR LF line end
  // (skipLineFeed_) left out; below 0 when none waits (and `wait` is false) or at the end of
  // input (kEndOfInput).
  virtual int NextEntry(bool wait) = 0;
  // True when a terminal left in its own line mode edits and echoes lines itself.
  virtual bool LinesEditedByTerminal() { return false; }

  std::deque<int> keys_;       // keys read ahead, or an extended key's scan code
  bool skipLineFeed_ = false;  // the last line read ended with CR: an LF next is its line end
  bool scanCodeNext_ = false;  // keys_ opens with an extended key's scan code

 private:
  // The next key as the game reads it: an extended key is 0, then its scan code.
  int NextKey(bool wait);

  // Output gathered for one write: a screen leaves in a few writes, not one per text.
  static constexpr std::size_t kGatherSize = 4096;
  char gathered_[kGatherSize];
  std::size_t gatheredLength_ = 0;
  bool utf8_;
};

}  // namespace kx::platform
