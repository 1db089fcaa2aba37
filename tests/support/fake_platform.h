// Fakes of the machine for tests: a clock that moves only when the code waits, a console with
// scripted keys and captured output, a serial port whose peer is a script, a process end that
// a test can catch, a scripted random source, captured standard error, and files in a fresh
// temporary directory whose Nth operation can be made to fail.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kx::testing {

// Thrown by the fake process end; the game code never catches it.
struct ProcessExit {
  int status;
};

class FakeClock : public platform::Clock {
 public:
  std::uint32_t BiosTicks() override { return ticks; }
  void SleepOneTick() override;
  // Sleeps the watch's ticks one by one, unless what the sleep watches has news in the middle of
  // one: a key waiting at a watched console, or what the duringTick hooks bring on the watched
  // line (a byte or a line error, or the output drained to what the sleep waits for). The sleep
  // then ends at once and the tick count stays. A longer sleep also ends at the end of a tick
  // that brought a key, a byte or a line error, or the host's hang-up or end request.
  platform::Wake SleepUntilTickOr(const platform::SleepWatch& watch) override;
  std::int64_t CalendarSeconds() override { return startSeconds + totalTicks * 10 / 182; }
  platform::CivilDate Today() override { return today; }
  platform::CivilTime TimeOfDayNow() override { return timeOfDay; }

  std::uint32_t ticks = 1000;
  std::int64_t totalTicks = 0;  // ticks slept since the start of the test
  std::int64_t startSeconds = 1700000000;
  platform::CivilDate today{1991, 3, 7};
  platform::CivilTime timeOfDay{14, 5, 0, 0};
  int sleeps = 0;
  // Called after every tick slept, with the ticks slept so far; scripts hang their events here.
  std::vector<std::function<void(std::int64_t)>> onTick;
  // Called once in each tick, at its first sleep that watches anything, with the ticks slept so
  // far: what happens in the middle of a tick, before it ends.
  std::vector<std::function<void(std::int64_t)>> duringTick;
  int earlyWakes = 0;  // sleeps that ended before their tick
  int sleepCalls = 0;  // calls of SleepUntilTickOr, however many ticks each slept

 private:
  // One tick of a sleep, or less when what the duringTick hooks bring ends it.
  platform::Wake SleepTickUnless(const platform::SleepWatch& watch);
  bool KeyWaits(const platform::SleepWatch& watch) const;
  // Bytes in the watched line's receive queue, and one more when a line error waits.
  int Incoming(const platform::SleepWatch& watch) const;
  int Waiting(const platform::SleepWatch& watch) const;
  bool SaveSeen(const platform::SleepWatch& watch) const;
  std::int64_t duringTickRan_ = -1;
};

class FakeConsole : public platform::Console {
 public:
  void Write(const char* bytes, std::size_t length) override {
    output.append(bytes, length);
    if (onWrite) onWrite(output);
  }
  bool KeyWaiting() override { return !keys.empty(); }
  int ReadKey() override;
  bool ReadLine(char* line, std::size_t size) override;
  bool Lost() override { return lost; }
  bool OutputIsTerminal() override { return outputIsTerminal; }
  bool ScanCodeNext() override { return !keys.empty() && (keys.front() & kScanCodeMark); }
  platform::WaitWatch KeyWatch() override {
    platform::WaitWatch watch;
    watch.ready = !keys.empty() && !lost;
    return watch;
  }

  void Type(const std::string& text) {
    for (unsigned char ch : text) keys.push_back(ch);
  }
  // An extended key of the PC keyboard: 0, then its scan code.
  void TypeExtended(int scanCode) {
    keys.push_back(0);
    keys.push_back(kScanCodeMark | scanCode);
  }
  static constexpr int kScanCodeMark = 0x100;

  std::string output;
  std::deque<int> keys;
  bool lost = false;
  bool outputIsTerminal = true;
  // Called after every write with all the output so far; scripts hang their events here.
  std::function<void(const std::string&)> onWrite;
};

class FakeSerial : public platform::SerialLibrary {
 public:
  int Open(int port, int rxSize, int txSize) override;
  // Opens the one port as Open does, noting "adopt <descriptor>".
  int Adopt(int port, int descriptor, int rxSize, int txSize) override;
  int SetLine(int port, const platform::SerialLineParams& params) override;
  int PurgeIn(int port) override;
  int PurgeOut(int port) override;
  int OutQueued(int port, int& count) override;
  int Send(int port, int length, const char* text, int& sent) override;
  int ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) override;
  int InQueued(int port, int& count, std::uint16_t& errors) override;
  int UartStatus(int port) override;
  int SetOption(int port, int option, int value) override;
  int Close(int port) override;
  void Pump() override { pumps++; }
  // The open port's line is watched for input; its output drains only as the script says.
  platform::WaitWatch LineWatch(int port, int mostWaiting) override;
  // Every port is linked, and every descriptor from 0 up adoptable, unless the test says
  // otherwise.
  bool HasPort(int) override { return portLinked; }
  bool CanAdopt(int descriptor) override { return descriptor >= 0 && adoptable; }

  // Moves up to drainPerTick bytes out of the port (Drain); the fake clock calls it every tick.
  void Tick();
  // Moves up to `bytes` bytes out of the port, the driver's first, then the queue's to the peer.
  void Drain(int bytes);
  // The peer types: the bytes arrive in the receive queue, each with the given error bits.
  void PeerTypes(const std::string& text, std::uint16_t errors = 0);

  int port = 1;  // the one port that exists
  int openStatus = platform::kSerialOk;
  bool open = false;
  bool carrier = true;
  int lineStatus = 0x60;
  int drainPerTick = 1000;  // 0 holds the transmitter (CTS low)
  int txCapacity = 255;
  std::string queued;  // waiting in the transmit queue
  // Bytes the device's driver still holds, handed on before the test began: they count in the
  // transmit queue, leave the port first and do not show in `sent`.
  int kernelQueued = 0;
  std::string sent;  // has left the port for the peer
  std::deque<std::pair<unsigned char, std::uint16_t>> received;
  std::uint16_t pendingErrors = 0;  // error bits reported by the next read
  int sendStatusOverride = -1;      // when >= 0, Send returns it and takes nothing
  // The parameters of the last SetLine that took its speed.
  platform::SerialLineParams lastParams{};
  // The speeds the line takes besides the library's table, as a modern system has them.
  std::vector<std::int32_t> moreSpeeds{38400, 57600, 115200};
  std::vector<std::string> calls;  // "open", "adopt 5", "setline", "purgein", "option 15 3", ...
  int pumps = 0;
  bool portLinked = true;  // the game directory links COMn (a serial library's HasPort)
  bool adoptable = true;   // the handle is an open socket (a telnet backend's CanAdopt)
};

class FakeProcess : public platform::Process {
 public:
  void InstallBreakHandler() override { breakHandlerInstalled = true; }
  void HandConsoleToCaller() override { consoleIsCallers = true; }
  void HandBreakToHost() override { breakIsHosts = true; }
  [[noreturn]] void Exit(int status) override { throw ProcessExit{status}; }
  bool HangupSeen() override { return hangup; }
  bool EndRequested() override { return endRequested; }

  bool breakHandlerInstalled = false;
  bool consoleIsCallers = false;
  bool breakIsHosts = false;
  bool hangup = false;
  bool endRequested = false;
};

// Returns the scripted values in order, then carries on as the DOS generator would.
class ScriptedRandom : public platform::Random {
 public:
  void Seed(unsigned seed) override {
    seeded = seed;
    fallback.Seed(seed);
  }
  int Next() override;

  std::deque<int> script;
  int draws = 0;
  unsigned seeded = 0;
  platform::LcgRandom fallback;
};

class FakeStandardError : public platform::StandardError {
 public:
  void WriteLine(const char* line) override { text += std::string(line) + "\n"; }

  std::string text;
};

// Real files whose Nth operation (counting every operation but Size, LastFailure, TakeOwnerOf
// and NoRoomFor from 1) fails when failAt is N. The paths in notWritable are refused to MayWrite
// and MayCreateFilesIn, as a file or directory of another owner would be (the tests run as root,
// whom the system lets write anything). The paths in full are a full disk: writes to a file
// opened by such a name fail, as do appends to it, and a directory of such a name has no room.
class FailingFileSystem : public platform::FileSystem {
 public:
  int Open(const char* path, platform::OpenMode mode) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  bool Write(int handle, const void* bytes, std::size_t size) override;
  bool AppendRecord(const char* path, const void* bytes, std::size_t size) override;
  bool Sync(int handle) override;
  bool Close(int handle) override;
  bool Rename(const char* from, const char* to) override;
  bool Remove(const char* path) override;
  long Size(int handle) override;
  bool Missing(const char* path) override;
  bool MayWrite(const char* path) override;
  bool MayCreateFilesIn(const char* path) override;
  int PermissionBits(const char* path) override;
  bool SetPermissionBits(int handle, int bits) override;
  void TakeOwnerOf(int handle, const char* path) override;
  bool NoRoomFor(const char* path, std::size_t bytes) override;
  bool SyncDirectory(const char* path) override;
  const char* LastFailure() override;
  platform::LockResult TryLock(const char* path) override;
  // Tries the lock; while another holds it, the step runs duringLockWait and, when the lock is
  // still held, sleeps a tick of the fake clock.
  platform::LockResult WaitLock(const char* path) override;
  void Unlock(const char* path) override;
  bool HoldMark(const char* path, std::uint64_t key) override;
  bool MarkHeldElsewhere(const char* path, std::uint64_t key) override;
  // The watch for renames onto one name in the game directory: this run's own renames onto it
  // count as the system's watch would see them, and a test adds another node's with
  // OtherNodeSaved. Not counted as operations.
  bool WatchRenamesOnto(const char* directory, const char* name) override;
  platform::WaitWatch RenameWatch() override;
  bool TakeRenames() override;
  // Another node's run saved the game: writes `bytes` as the game file, renamed into place as a
  // save is, when given, and lets the watch see the rename.
  void OtherNodeSaved(const std::string& gameFile, const std::string& bytes);

  int operations = 0;
  int failAt = 0;  // 0 fails nothing
  std::set<std::string> notWritable;
  std::set<std::string> full;
  // Every record appended with AppendRecord, whole, in order, whether or not it was written.
  std::vector<std::string> records;
  // Called in each step of a lock wait that finds the lock held, before the step sleeps its tick:
  // another node's run may let go there, and the one waiting then takes the lock at once.
  std::function<void(const char* path)> duringLockWait;
  // Called before each rename is carried out, with its two paths.
  std::function<void(const char* from, const char* to)> beforeRename;
  bool renameWatchWorks = false;  // a test that follows saves turns the watch on
  std::string renameWatched;      // the name watched for renames onto it; empty when none is
  int renamesSeen = 0;            // renames onto it the watch has not yet given up
  int renameWatchTakes = 0;       // calls of TakeRenames

 private:
  // True when this operation is the one to fail; the fake's own failures give their reasons.
  bool Fails();
  bool Refused(const char* path);
  const char* reason_ = nullptr;          // why the last operation failed, when the fake failed it
  std::map<int, std::string> openPaths_;  // the name each open handle was opened by
  std::unique_ptr<platform::FileSystem> real_ = platform::NewSystemFileSystem();
};

// Installs every fake, moves into a fresh temporary directory and resets the run's records;
// undoes all of it when it goes.
class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Writes a file of the game directory as it stands (no line-end translation).
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  FakeClock clock;
  FakeConsole console;
  FakeSerial serial;
  FakeSerial telnet;  // the telnet backend, in the serial slot once a socket run opens its line
  FailingFileSystem files;
  FakeProcess process;
  ScriptedRandom random;
  FakeStandardError standardError;
  std::string directory;

 private:
  platform::Platform saved_;
  std::string oldDirectory_;
};

// Runs `body` and returns the status with which it ended the process, or -1 when it returned.
int ExitStatusOf(const std::function<void()>& body);

}  // namespace kx::testing
