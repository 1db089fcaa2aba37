// Game directory files for tests.
#include "support/game_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "game/database.h"

namespace kx::testing {

// Builds the files of a game directory as strings and keeps a temporary directory to put them in.
// The text builders fill lines by position and end in JoinLines, while DatabaseBytes encodes a
// game state. None of these touches the disk: a test hands the result to TempGameDirectory::Write.
// Write and Read both work in binary, so CR LF and LF line ends survive unchanged.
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
  std::vector<std::string> lines(caller.node > 0 ? 35 : 29, "0");
  lines[0] = std::string(caller.name);
  lines[1] = std::string("3");
  lines[4] = std::to_string(caller.minutesLeft);
  lines[5] = std::string(caller.colour);
  lines[22] = std::string("23");
  lines[27] = std::string(caller.remote ? "REMOTE" : "LOCAL");
  lines[28] = std::string(caller.port);
  // Index 34 exists only when the vector was made with 35 lines, so this test must match the one
  // that chose the size.
  if (caller.node > 0) lines[34] = std::to_string(caller.node);
  return JoinLines(lines);
}

std::string DoorSysFileText(const DoorSysSettings& caller) {
  std::vector<std::string> lines(52, "0");
  lines[0] = std::string(caller.port);
  lines[1] = std::string(caller.baud);
  lines[3] = std::string(caller.node);
  lines[9] = std::string(caller.name);
  lines[18] = std::string("40");
  lines[19] = std::string("GR");
  lines[20] = std::string("24");
  lines[35] = std::string(caller.name);
  return JoinLines(lines, "\n");
}

std::string DatabaseBytes(const GameState& state) {
  std::uint8_t bytes[kDatabaseSize];
  EncodeGame(state, bytes);
  // The size is passed because a zero byte would otherwise end the string early.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string MakeTempDirectory(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::random_device seed;
  std::mt19937_64 draws(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llx", static_cast<unsigned long long>(draws() & 0xFFFFFF));
    std::filesystem::path path = base / (prefix + name);
    // False for a name already taken, so an existing directory is not adopted and another name is
    // drawn.
    if (std::filesystem::create_directory(path, error)) return path.generic_string();
  }
  std::abort();
}

TempGameDirectory::TempGameDirectory() : path_(MakeTempDirectory("kultivax-e2e-")) {}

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
  // A file that cannot be opened gives an empty string, just as an empty file does; Exists tells
  // them apart.
  all << in.rdbuf();
  return all.str();
}

bool TempGameDirectory::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

}  // namespace kx::testing
