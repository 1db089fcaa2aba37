// Game directory files for tests.
#include "support/game_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/database.h"

namespace kx::testing {

std::string JoinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string ConfigFileText(const ConfigSettings& s) {
  return JoinLines({s.bbsName, "Sysop Sam", "WORD", "0", "CALLINFO.BBS", s.reportBase,
                    s.winnersBase, "ORVANDE.BYE", std::to_string(s.playsPerDay),
                    std::to_string(s.doorMinutes), s.options, "5 3 4 0 150",
                    std::to_string(s.maxTurns), "0"});
}

std::string DropFileText(const CallerSettings& caller) {
  // Built whole rather than assigned line by line: GCC 12 at -O2 warns falsely (-Wrestrict) on
  // assigning a C string to an element of a vector of strings.
  std::vector<std::string> lines(29, "0");
  lines[0] = std::string(caller.name);
  lines[1] = std::string("3");
  lines[4] = std::to_string(caller.minutesLeft);
  lines[5] = std::string(caller.colour);
  lines[22] = std::string("23");
  lines[27] = std::string(caller.remote ? "REMOTE" : "LOCAL");
  lines[28] = std::string(caller.port);
  return JoinLines(lines);
}

std::string DatabaseBytes(const GameState& state) {
  std::uint8_t bytes[kDatabaseSize];
  EncodeGame(state, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TempGameDirectory::TempGameDirectory() {
  char pattern[] = "/tmp/kultivax-e2e-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) std::abort();
  path_ = made;
}

TempGameDirectory::~TempGameDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempGameDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string TempGameDirectory::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TempGameDirectory::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

}  // namespace kx::testing
