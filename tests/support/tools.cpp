// Running outside programs for tests, in a process group of their own so that a browser and
// the helpers it starts all end with the test.
#include "support/tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kx::testing {

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& directory, int timeoutMs) {
  ToolRun run;
  char outputPath[] = "/tmp/kultivax-tool-XXXXXX";
  int output = ::mkstemp(outputPath);
  if (output < 0) return run;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    int empty = ::open("/dev/null", O_RDONLY);
    if (empty < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
    ::dup2(empty, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(output);
  if (pid > 0) {
    ::setpgid(pid, pid);  // also here, so the group exists whichever side runs first
    int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // The ended program is looked at without being reaped, so that its process group cannot
      // be taken by another program before the helpers it left are ended.
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        run.status = info.si_code == CLD_EXITED ? info.si_status : -1;
        break;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      // Without a process descriptor the wait falls back to looking again every 20 ms.
      pollfd watch{process, POLLIN, 0};
      ::poll(&watch, process >= 0 ? 1 : 0, process >= 0 ? static_cast<int>(left) : 20);
    }
    if (process >= 0) ::close(process);
    ::kill(-pid, SIGKILL);  // the program when its time ran out, and any helper it left
    ::waitpid(pid, nullptr, 0);
  }
  std::ifstream in(outputPath, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  run.output = all.str();
  ::unlink(outputPath);
  return run;
}

}  // namespace kx::testing
