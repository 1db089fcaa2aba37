// The pseudo-terminal drivers of the end-to-end tests. Every wait is a poll with a time-out.
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kx::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A deadline already passed gives 0, because poll takes a negative time-out as waiting without
// end. The upper bound keeps the cast to int from overflowing.
int MillisecondsLeft(SteadyClock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void CloseOnExec(int fd) {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// One write may take only part of the bytes, so done moves on by what was taken and the rest is
// offered again. A full non-blocking descriptor answers EAGAIN and is polled until it has room,
// under one deadline of five seconds for the whole text. An empty text succeeds without a write.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  auto deadline = SteadyClock::now() + std::chrono::seconds(5);
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, MillisecondsLeft(deadline)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Turns waitpid's status into a shell-style number: exit(3) gives 3, and an end by SIGKILL (9)
// gives 128 + 9 = 137.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

enum class ReadOutcome { kRead, kNothing, kGone };

// Waits at most timeoutMs for bytes and appends what one read brings. kGone once nobody holds
// the other side any more (EIO).
ReadOutcome ReadOnce(int fd, int timeoutMs, std::string& output) {
  for (;;) {
    pollfd in{fd, POLLIN, 0};
    int ready = ::poll(&in, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A time-out (0) and a failed poll both count as nothing read, so callers stop instead of
    // blocking in read.
    if (ready <= 0) return ReadOutcome::kNothing;
    char buffer[4096];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      return ReadOutcome::kRead;
    }
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes ends here too: that is how a socket reports the closed other end, where a
    // terminal's master fails with EIO.
    return ReadOutcome::kGone;
  }
}

}  // namespace

bool PtyReader::Drain(int fd) {
  for (;;) {
    // With a time-out of 0 poll only looks, so the loop takes everything already there in pieces
    // of up to 4096 bytes and never waits for more.
    ReadOutcome outcome = ReadOnce(fd, 0, output_);
    if (outcome != ReadOutcome::kRead) return outcome == ReadOutcome::kNothing;
  }
}

bool PtyReader::ReadUntil(int fd, const std::string& text, int timeoutMs) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // What is already kept is searched before anything is read, since one read may bring several
    // awaited texts. With "ok ok" kept, a first call for "ok" leaves searchFrom_ at 2 and a second
    // finds the other one and leaves it at 5.
    std::size_t at = output_.find(text, searchFrom_);
    if (at != std::string::npos) {
      searchFrom_ = at + text.size();
      return true;
    }
    // MillisecondsLeft shrinks with each turn, so a steady flow of other output cannot stretch the
    // wait past timeoutMs.
    if (ReadOnce(fd, MillisecondsLeft(deadline), output_) != ReadOutcome::kRead) return false;
  }
}

PtySession::~PtySession() {
  // WaitExit sets pid_ to -1, so a process it has reaped is not signalled again here. SIGKILL
  // cannot be caught, and the wait after it keeps a zombie from staying behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtySession::Launch(const std::function<void()>& inChild, Handover handover) {
  // A session holds one program and one terminal at a time. After WaitExit the master is still
  // open, so a new start also needs CloseTerminal first.
  if (pid_ > 0 || master_ >= 0) return false;
  std::fflush(nullptr);  // nothing buffered in this process may come out twice
  int master = -1;
  int slave = -1;
  if (handover == Handover::kSocket) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    master = ends[0];
    slave = ends[1];
  } else {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  }
  // Other programs this process runs must not inherit either end, or a hang-up would go unnoticed
  // while they live. The copies dup2 makes below do not carry the flag, so the child's standard
  // streams survive execv.
  CloseOnExec(master);
  CloseOnExec(slave);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(master);
    ::close(slave);
    return false;
  }
  if (pid == 0) {
    // The caller's terminal (or socket) becomes the child's standard streams and, when asked,
    // its controlling terminal.
    ::setsid();
    // Only a session leader without a controlling terminal may take one, so this has to follow
    // setsid.
    if (handover == Handover::kControllingTerminal) ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    // If openpty returned one of the numbers 0 to 2, closing it would take away a standard stream
    // just set up.
    if (slave > STDERR_FILENO) ::close(slave);
    ::close(master);
    // Ignored signals and the signal mask pass through both fork and execv, so they are put back
    // to their defaults for the program to start as it would from a plain host.
    for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
      ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Should inChild return, as after a failed execv, the child leaves by _exit, which skips the
    // exit handlers and stream flushing that belong to the parent.
    inChild();
    ::_exit(127);
  }
  ::close(slave);
  // The parent's copy of the slave is closed by now. While it stayed open, the master would not
  // report that the child had gone.
  master_ = master;
  pid_ = pid;
  return true;
}

bool PtySession::Start(const std::string& path, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, Handover handover) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words;
  words.push_back(path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change or go out of scope before execv has used
  // them. The list ends in a null pointer, as execv requires.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string directory = workingDirectory;
  return Launch(
      [&] {
        // A directory that cannot be entered ends the child with 126, apart from the 127 of a
        // program that cannot be run.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
      },
      handover);
}

bool PtySession::StartFunction(const std::function<int()>& body, Handover handover) {
  // Only the low eight bits of the value reach the parent, so 256 would be seen as 0.
  return Launch([&] { ::_exit(body()); }, handover);
}

bool PtySession::Send(const std::string& bytes) {
  return master_ >= 0 && WriteAll(master_, bytes);
}

// pid_ is left alone, so WaitExit can still follow to see how the program takes the hang-up.
void PtySession::CloseTerminal() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

int PtySession::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  // The descriptor becomes readable when the process ends, so a single poll wakes for the end as
  // well as for output.
  int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  bool reading = master_ >= 0;
  int status = 0;
  int result = -1;
  for (;;) {
    // The process is looked at before the clock, so one that has already ended gives its real
    // status even with a timeoutMs of 0.
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      result = StatusOf(status);
      break;
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    pollfd watch[2];
    nfds_t count = 0;
    // Without a process descriptor the wait falls back to looking again every 20 ms.
    if (process >= 0) watch[count++] = pollfd{process, POLLIN, 0};
    // The output has to be read during the wait: a program that fills the terminal's buffer would
    // block in write and never end. The master goes in last, which is why count - 1 finds it
    // below.
    if (reading) watch[count++] = pollfd{master_, POLLIN, 0};
    int wait = process >= 0 ? left : std::min(left, 20);
    if (::poll(watch, count, wait) < 0 && errno != EINTR) break;
    // Once Drain says the other side has gone, the master is no longer watched. Its lasting
    // hang-up would make poll return at once, turn after turn.
    if (reading && watch[count - 1].revents != 0) reading = reader_.Drain(master_);
  }
  if (process >= 0) ::close(process);
  // Takes what was written between the last poll and the end, so Output is complete when the
  // caller looks.
  if (master_ >= 0) reader_.Drain(master_);
  pid_ = -1;
  return result;
}

PtyLine::~PtyLine() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool PtyLine::Open(const std::string& directory, int port) {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return false;
  CloseOnExec(master_);
  CloseOnExec(slave_);
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return false;
  slavePath_ = name;
  termios raw;
  if (::tcgetattr(slave_, &raw) != 0) return false;
  // Raw mode turns off echo, line editing and newline translation, so bytes pass unchanged both
  // ways.
  cfmakeraw(&raw);
  if (::tcsetattr(slave_, TCSANOW, &raw) != 0) return false;
  std::string link = directory + "/COM" + std::to_string(port);
  // symlink does not replace an existing name, so a COM link left in the directory makes Open
  // return false.
  return ::symlink(slavePath_.c_str(), link.c_str()) == 0;
}

bool PtyLine::Send(const std::string& bytes) {
  return master_ >= 0 && WriteAll(master_, bytes);
}

void PtyLine::Close() {
  // slave_ stays open until the destructor, so Slave still gives a usable descriptor after the
  // hang-up.
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PtyLine::LinesLeftUp() const {
  termios settings;
  // The pair shares one set of terminal settings, so either descriptor can answer.
  int fd = master_ >= 0 ? master_ : slave_;
  if (fd < 0 || ::tcgetattr(fd, &settings) != 0) return false;
  return (settings.c_cflag & HUPCL) == 0;
}

}  // namespace kx::testing
