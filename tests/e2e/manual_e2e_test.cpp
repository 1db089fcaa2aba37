// The program's own help, the manual page and the README describe one command line: every switch
// the help names is in the other two, and the version is the same everywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The switches the help names: "/WORD", "/WORD:", "/?", "--word" and "-w".
std::set<std::string> SwitchesOf(const std::string& help) {
  std::set<std::string> found;
  const std::regex word(R"((^|[\s\[(|])(/[A-Z0-9]+:?|/\?|--?[a-z]+))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), word); it != std::sregex_iterator();
       ++it)
    found.insert((*it)[2]);
  return found;
}

// roff writes a hyphen of an option as "\-".
std::string Unescaped(std::string roff) {
  for (std::size_t at; (at = roff.find("\\-")) != std::string::npos;) roff.erase(at, 1);
  return roff;
}

TEST(Manual, EverySwitchOfTheHelpIsInTheManualPageAndTheReadme) {
  std::string help = Output(std::string(KX_BINARY) + " --help");
  std::set<std::string> switches = SwitchesOf(help);
  ASSERT_GE(switches.size(), 11u) << help;
  EXPECT_TRUE(switches.count("-h") && switches.count("/?")) << help;
  std::string manual = Unescaped(FileText(KX_MANUAL));
  std::string readme = FileText(KX_README);
  for (const std::string& name : switches) {
    EXPECT_NE(manual.find(name), std::string::npos) << name << " is not in the manual page";
    EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
  }
}

TEST(Manual, TheVersionIsTheSameInTheProgramAndTheManualPage) {
  std::string version = Output(std::string(KX_BINARY) + " --version");
  std::smatch number;
  ASSERT_TRUE(std::regex_search(version, number, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  std::string manual = FileText(KX_MANUAL);
  EXPECT_NE(manual.find(".TH KULTIVAX 6 "), std::string::npos);
  EXPECT_NE(manual.find("\"kultivax " + number.str() + "\""), std::string::npos);
}

}  // namespace
