// The local screen and keyboard. Output leaves as the game's own bytes (code page 437), or as
// UTF-8 when the console was opened for a modern terminal: at once, or gathered into one write
// that leaves before the door next waits. End of input is reported as such, never as a key.
#pragma once

#include <cstddef>

#include "platform/wait_watch.h"

namespace kx::platform {

constexpr int kEndOfInput = -1;

class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes at once, after what Gather kept. A console that is gone drops them.
  virtual void Write(const char* bytes, std::size_t length) = 0;
  // Keeps the bytes to leave with what follows, in order: they are written before the console
  // or the clock next waits, before any Write, at the end of the process, and whenever a few KB
  // have gathered. The default writes them at once.
  virtual void Gather(const char* bytes, std::size_t length) { Write(bytes, length); }
  // Writes out what Gather kept.
  virtual void Flush() {}
  // What a sleep that wakes for a key watches: where keys come from, or that one is here
  // already. Nothing once the console is gone. The default watches nothing.
  virtual WaitWatch KeyWatch() { return {}; }
  // True when a key can be read without waiting (end of input is not a key).
  virtual bool KeyWaiting() = 0;
  // Waits for one key and returns it as 0 to 255 without echo, or kEndOfInput (also when the
  // terminal hangs up or the host asks the door to end while it waits).
  virtual int ReadKey() = 0;
  // Reads one line into `line` (at most size - 1 bytes and a zero, the line end left off),
  // edited as DOS's console edited it: each key echoed, backspace and DEL erasing the last one,
  // carriage return or line feed ending it (a CR LF pair is one line end). A terminal left in
  // its own line mode edits and echoes the line itself. False at the end of input.
  virtual bool ReadLine(char* line, std::size_t size) = 0;
  // True once the terminal has hung up or the input has ended.
  virtual bool Lost() = 0;
  // True when standard output is a terminal, where someone can watch a screen drawn on it; false
  // when it goes to a file, a pipe or a socket.
  virtual bool OutputIsTerminal() = 0;
  // True when the next ReadKey gives the scan code of an extended key whose 0 has just been read
  // (a 0 that is a key of its own is followed by no scan code).
  virtual bool ScanCodeNext() = 0;
};

}  // namespace kx::platform
