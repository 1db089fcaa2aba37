// Drives a program over a pseudo-terminal the way a BBS hands a caller to a door: the program's
// standard input, output and error are a new terminal (or a socket) whose other side the test
// types into and reads from. PtyLine is a caller's serial line instead: a pseudo-terminal whose
// slave is linked as "COMn" in a game directory, for the door to open as its port.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kx::testing {

// Everything a pseudo-terminal's master side has received, and waiting for a text in it.
class PtyReader {
 public:
  // Reads what arrives until `text` has come after the last text found (or the start), for at
  // most timeoutMs; true when it came. Everything read is kept.
  bool ReadUntil(int fd, const std::string& text, int timeoutMs);
  // Takes whatever can be read at once; false when the other side has gone.
  bool Drain(int fd);
  const std::string& Output() const { return output_; }

 private:
  std::string output_;
  std::size_t searchFrom_ = 0;
};

// How a host hands the caller's connection to the program as its standard input and output.
enum class Handover {
  kControllingTerminal,  // a new terminal that is the program's controlling terminal
  kTerminal,             // a new terminal that is not its controlling terminal (it has none)
  kSocket,               // one end of a socket pair, the connection passed on as it is
};

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();  // kills a program still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts `path` with `arguments` (not counting the program name) in `workingDirectory`, in a
  // session of its own, with the new terminal (80 by 25) as its standard input, output and error
  // and, unless `handover` says otherwise, as its controlling terminal. False when no terminal
  // (or socket) could be made; a program that cannot be run exits with 127.
  bool Start(const std::string& path, const std::vector<std::string>& arguments,
             const std::string& workingDirectory,
             Handover handover = Handover::kControllingTerminal);
  // Runs `body` in a child process on the new terminal, as Start runs a program; the child
  // ends with the value body returns, unless body ends the process itself.
  bool StartFunction(const std::function<int()>& body,
                     Handover handover = Handover::kControllingTerminal);

  // Types the bytes at the terminal. False when they could not all be written.
  bool Send(const std::string& bytes);
  bool ReadUntil(const std::string& text, int timeoutMs) {
    return master_ >= 0 && reader_.ReadUntil(master_, text, timeoutMs);
  }
  const std::string& Output() const { return reader_.Output(); }
  // The caller hangs up: the terminal's master side (or the test's end of the socket) is closed.
  void CloseTerminal();
  // Waits at most timeoutMs for the program to end, reading its output meanwhile. Returns its
  // exit status, 128 + the signal when a signal ended it, or -1 when it had to be killed
  // because the time ran out.
  int WaitExit(int timeoutMs);

  pid_t Pid() const { return pid_; }
  // The master side, e.g. for tcgetattr of the program's terminal settings (the test's end of
  // the socket); -1 once closed.
  int Master() const { return master_; }

 private:
  bool Launch(const std::function<void()>& inChild, Handover handover);

  int master_ = -1;
  pid_t pid_ = -1;
  PtyReader reader_;
};

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Makes a pseudo-terminal pair in raw mode (a modem line does not echo) and links its slave
  // as "COM<port>" in `directory`. False when either failed.
  bool Open(const std::string& directory, int port);

  // The caller's side: typing, and what the door sent.
  bool Send(const std::string& bytes);
  bool ReadUntil(const std::string& text, int timeoutMs) {
    return master_ >= 0 && reader_.ReadUntil(master_, text, timeoutMs);
  }
  const std::string& Output() const { return reader_.Output(); }
  // Takes what the door has sent so far without waiting.
  void Drain() {
    if (master_ >= 0) reader_.Drain(master_);
  }
  // The caller hangs up: the master side is closed and the door's side of the line drops.
  void Close();

  // True when the line was left with DTR and RTS up: the line's HUPCL setting is clear. Ask
  // before Close.
  bool LinesLeftUp() const;

  const std::string& SlavePath() const { return slavePath_; }
  // A descriptor of the door's side, held open so the line's settings can be read and waited on.
  int Slave() const { return slave_; }
  int Master() const { return master_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  PtyReader reader_;
};

}  // namespace kx::testing
