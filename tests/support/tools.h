// Outside programs that tests run as a sysop would (an HTML checker, a web browser): finding
// one, and running it to its end within a time limit with its output kept.
#pragma once

#include <string>
#include <vector>

namespace kx::testing {

// The full path of the program `name` on the search path; empty when there is none.
std::string FindTool(const std::string& name);

struct ToolRun {
  int status = -1;     // the exit status; -1 when it did not exit by itself in time
  std::string output;  // standard output and standard error together
};

// Runs `argv` (argv[0] a full path) in `directory` with standard input empty. The program and
// every process it starts are killed when `timeoutMs` passes, and those still left when it ends.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& directory, int timeoutMs);

}  // namespace kx::testing
