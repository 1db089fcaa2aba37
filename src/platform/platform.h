// The one table through which the game reaches the machine. The system's services (Linux or
// Windows, as the program was built) are installed at start-up; tests install fakes in its place.
#pragma once

#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/serial_library.h"
#include "platform/standard_error.h"

namespace kx::platform {

struct Platform {
  Clock* clock;
  Console* console;
  // The caller's line. It starts as the serial devices' library; a run whose caller comes on a
  // telnet socket puts `telnet` here in its place when it opens his line.
  SerialLibrary* serial;
  SerialLibrary* telnet;  // the backend of a telnet socket handed over by the BBS host
  FileSystem* files;
  Process* process;
  Random* random;
  StandardError* standardError;
};

// The services in use now.
Platform& Sys();

// Installs the system's services; `utf8` shows the console's code page 437 bytes as UTF-8.
void UseSystemPlatform(bool utf8);

// A file table of the system's own, beside the one in use: its locks are its own, as another
// process's are (a test plays another node with it).
std::unique_ptr<FileSystem> NewSystemFileSystem();

// Ends the process with `status` through the process service in use.
[[noreturn]] inline void EndProcess(int status) {
  Sys().process->Exit(status);
  std::abort();  // a process service never returns from Exit
}

// The standard library's draw: one value of the generator reduced modulo n.
inline int Draw(int n) {
  return Sys().random->Next() % n;
}

// The generator in use, taken once by a loop of many draws; each call is the draw `Draw` gives.
// The DOS generator is drawn directly, any other (a test's scripted source) through its
// interface, so the draws and their order are the same either way.
class Drawer {
 public:
  Drawer() : random_(*Sys().random), dos_(dynamic_cast<LcgRandom*>(&random_)) {}
  int operator()(int n) { return (dos_ ? dos_->Next() : random_.Next()) % n; }

 private:
  Random& random_;
  LcgRandom* dos_;  // the same generator when it is the DOS one, else null
};

}  // namespace kx::platform
