// "--help" (or "-h", or "/?" as on DOS) and "--version": answered on standard output before
// anything of a run happens, so asking touches no file of the game directory.
#include "session/help.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "session/version.h"

namespace kx {
namespace {

bool AsksForHelp(const char* argument) {
  for (const char* name : {"--help", "-h", "/?"})
    if (std::strcmp(argument, name) == 0) return true;
  return false;
}

}  // namespace

bool AnswerHelpOrVersion(int argc, char** argv) {
  if (argc < 2) return false;
  platform::Console& out = *platform::Sys().console;
  if (AsksForHelp(argv[1])) {
    out.Write(kHelpText, std::strlen(kHelpText));
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    char line[64];
    std::snprintf(line, sizeof line, "kultivax %s\n", kProgramVersion);
    out.Write(line, std::strlen(line));
    return true;
  }
  return false;
}

}  // namespace kx
