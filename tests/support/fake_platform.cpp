// The fakes of the machine for tests.
#include "support/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/transmit_queue.h"
#include "session/run.h"
#include "support/game_files.h"

namespace kx::testing {

// The day counter and the running total advance before the hooks run, so a hook sees the tick as
// over: the first tick slept calls it with 1.
void FakeClock::SleepOneTick() {
  sleeps++;
  // The BIOS count wraps to 0 at midnight, while totalTicks runs on, so CalendarSeconds does not
  // jump back with it.
  ticks = (ticks + 1) % platform::kTicksPerDay;
  totalTicks++;
  for (auto& hook : onTick) hook(totalTicks);
}

bool FakeClock::KeyWaits(const platform::SleepWatch& watch) const {
  return watch.console && platform::Sys().console->KeyWatch().ready;
}

// A waiting error counts as one more byte, so an error that comes without a byte still shows as
// growth to the callers, which compare two counts. A port that cannot be asked counts as 0.
int FakeClock::Incoming(const platform::SleepWatch& watch) const {
  int count = 0;
  std::uint16_t errors = 0;
  if (platform::Sys().serial->InQueued(watch.port, count, errors) != platform::kSerialOk) return 0;
  return count + (errors != 0 ? 1 : 0);
}

// Gives -1 when the port cannot be asked, which keeps a closed line from passing for a drained
// one.
int FakeClock::Waiting(const platform::SleepWatch& watch) const {
  int count = 0;
  return platform::Sys().serial->OutQueued(watch.port, count) == platform::kSerialOk ? count : -1;
}

bool FakeClock::SaveSeen(const platform::SleepWatch& watch) const {
  return watch.saves && platform::Sys().files->RenameWatch().ready;
}

// A key or a save already waiting ends the sleep before any hook runs or any tick passes. Signals
// and received bytes count only as changes against the state at the start, so a hang-up seen
// earlier or bytes left unread do not cut the sleep short.
platform::Wake FakeClock::SleepUntilTickOr(const platform::SleepWatch& watch) {
  sleepCalls++;
  if (KeyWaits(watch)) {
    earlyWakes++;
    return platform::Wake::kConsole;
  }
  if (SaveSeen(watch)) {
    earlyWakes++;
    return platform::Wake::kSaved;
  }
  // A sleep of several ticks is the same sleep tick by tick, which what a tick brought (by its
  // onTick hooks) ends at the tick's end, as it would wake a real sleep at once.
  platform::Process& process = *platform::Sys().process;
  auto signalled = [&] { return process.HangupSeen() || process.EndRequested(); };
  const bool signalledAtStart = signalled();
  const int inAtStart = watch.port > 0 ? Incoming(watch) : 0;
  // The loop sleeps all ticks but the last, which the final return sleeps without these checks.
  // For 3 ticks, what ticks 1 and 2 brought is looked at here; with 1 tick the loop is skipped.
  // Wakes found here are not counted in earlyWakes, since their tick was slept in full.
  for (int tick = 1; tick < watch.ticks; ++tick) {
    platform::Wake wake = SleepTickUnless(watch);
    if (wake != platform::Wake::kTick) return wake;
    if (KeyWaits(watch)) return platform::Wake::kConsole;
    if (SaveSeen(watch)) return platform::Wake::kSaved;
    if (!signalledAtStart && signalled()) return platform::Wake::kSignal;
    if (watch.port > 0 && Incoming(watch) > inAtStart) return platform::Wake::kLine;
  }
  return SleepTickUnless(watch);
}

platform::Wake FakeClock::SleepTickUnless(const platform::SleepWatch& watch) {
  const bool watching = watch.console || watch.port > 0 || watch.saves;
  // An early wake leaves totalTicks as it was, so the next sleep falls in the same tick and must
  // not run the hooks again: a hook that brings a byte each time would otherwise hold the clock
  // still. The start value -1 lets them run in tick 0.
  if (watching && !duringTick.empty() && duringTickRan_ != totalTicks) {
    // Noted before the hooks run, so a hook that sleeps itself does not start them again within
    // this tick.
    duringTickRan_ = totalTicks;
    const int inBefore = watch.port > 0 ? Incoming(watch) : 0;
    const int outBefore = watch.port > 0 ? Waiting(watch) : 0;
    for (auto& hook : duringTick) hook(totalTicks);
    if (KeyWaits(watch)) {
      earlyWakes++;
      return platform::Wake::kConsole;
    }
    if (SaveSeen(watch)) {
      earlyWakes++;
      return platform::Wake::kSaved;
    }
    if (watch.port > 0) {
      const int outAfter = Waiting(watch);
      // Output wakes the sleep only when it fell during the hooks and is now at or below
      // mostWaiting. With mostWaiting 10, a fall from 40 to 12 does not wake, a fall to 10 does,
      // and a queue that stays at 8 does not. A negative mostWaiting turns this off.
      const bool drained = watch.mostWaiting >= 0 && outAfter >= 0 && outAfter < outBefore &&
                           outAfter <= watch.mostWaiting;
      if (Incoming(watch) > inBefore || drained) {
        earlyWakes++;
        return platform::Wake::kLine;
      }
    }
  }
  SleepOneTick();
  return platform::Wake::kTick;
}

int FakeConsole::ReadKey() {
  if (keys.empty()) {
    // A script that has run out looks like a console that is gone, so code waiting for a key gets
    // an end instead of waiting on.
    lost = true;
    return platform::kEndOfInput;
  }
  int key = keys.front();
  keys.pop_front();
  // Strips kScanCodeMark, which only ScanCodeNext looks at: a queued 0x13B is read as 0x3B.
  return key & 0xFF;
}

// Characters beyond the buffer are read and dropped, so the next call starts on a new line: with
// size 4, "ABCDE" and a return give "ABC". An empty line gives true; false means the input ended
// before any key. The size must be at least 1 for the terminator.
bool FakeConsole::ReadLine(char* line, std::size_t size) {
  std::size_t count = 0;
  bool any = false;
  for (;;) {
    int key = ReadKey();
    if (key == platform::kEndOfInput) break;
    any = true;
    if (key == '\r' || key == '\n') break;
    if (count + 1 < size) line[count++] = static_cast<char>(key);
  }
  line[count] = '\0';
  return any;
}

int FakeSerial::Open(int p, int, int) {
  // Noted before the port is checked, so refused calls show in the list too.
  calls.push_back("open");
  if (p != port) return platform::kSerialNoSuchPort;
  if (openStatus == platform::kSerialOk) open = true;
  return openStatus;
}

int FakeSerial::Adopt(int p, int descriptor, int, int) {
  calls.push_back("adopt " + std::to_string(descriptor));
  if (p != port) return platform::kSerialNoSuchPort;
  if (openStatus == platform::kSerialOk) open = true;
  return openStatus;
}

int FakeSerial::SetLine(int p, const platform::SerialLineParams& params) {
  calls.push_back("setline");
  if (p != port || !open) return platform::kSerialNotOpen;
  bool listed = false;
  // A speed in neither list is refused and leaves lastParams alone; a test that empties moreSpeeds
  // has a line with the library's speeds only.
  for (std::int32_t speed : platform::kLineSpeeds) listed = listed || speed == params.baud;
  for (std::int32_t speed : moreSpeeds) listed = listed || speed == params.baud;
  if (!listed) return 14;  // a speed the line cannot be set to
  lastParams = params;
  return platform::kSerialOk;
}

// Only the bytes go; pendingErrors stays for the next read to report.
int FakeSerial::PurgeIn(int p) {
  calls.push_back("purgein");
  if (p != port || !open) return platform::kSerialNotOpen;
  received.clear();
  return platform::kSerialOk;
}

// Bytes purged here, the driver's included, do not reach `sent`.
int FakeSerial::PurgeOut(int p) {
  calls.push_back("purgeout");
  if (p != port || !open) return platform::kSerialNotOpen;
  queued.clear();
  kernelQueued = 0;
  return platform::kSerialOk;
}

int FakeSerial::OutQueued(int p, int& count) {
  count = 0;
  if (p != port || !open) return platform::kSerialNotOpen;
  count = platform::TransmitWaiting(static_cast<int>(queued.size()), kernelQueued, txCapacity);
  return platform::kSerialOk;
}

// Takes what fits and reports a full queue for the rest: 8 bytes with room for 5 queue the first
// 5, set taken to 5 and return kSerialQueueFull. The caller has to offer the remainder again.
int FakeSerial::Send(int p, int length, const char* text, int& taken) {
  taken = 0;
  if (p != port || !open) return platform::kSerialNotOpen;
  if (sendStatusOverride >= 0) return sendStatusOverride;
  int room = platform::TransmitRoom(static_cast<int>(queued.size()), kernelQueued, txCapacity);
  taken = length < room ? length : room;
  // A negative count would become a huge size in the append below.
  if (taken < 0) taken = 0;
  queued.append(text, static_cast<std::size_t>(taken));
  return taken < length ? platform::kSerialQueueFull : platform::kSerialOk;
}

int FakeSerial::ReadChar(int p, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  errors = 0;
  if (p != port || !open) return platform::kSerialNotOpen;
  // Pending errors are handed over once, even when no character waits; a character's own error
  // bits are added to them.
  errors = pendingErrors;
  pendingErrors = 0;
  if (received.empty()) return platform::kSerialNoChar;
  ch = received.front().first;
  errors |= received.front().second;
  received.pop_front();
  waiting = static_cast<int>(received.size());
  return platform::kSerialOk;
}

int FakeSerial::InQueued(int p, int& count, std::uint16_t& errors) {
  count = 0;
  errors = 0;
  if (p != port || !open) return platform::kSerialNotOpen;
  count = static_cast<int>(received.size());
  // Only looks at the errors and leaves them for ReadChar, so FakeClock can ask repeatedly without
  // using them up.
  errors = pendingErrors;
  return platform::kSerialOk;
}

int FakeSerial::UartStatus(int) {
  // Line status in the high byte, modem status in the low one: 0x60B0 by default and 0x6030 once
  // carrier is off, the difference being bit 0x80.
  return lineStatus * 256 + (carrier ? 0xB0 : 0x30);
}

int FakeSerial::SetOption(int p, int option, int value) {
  calls.push_back("option " + std::to_string(option) + " " + std::to_string(value));
  if (p != port || !open) return platform::kSerialNotOpen;
  return platform::kSerialOk;
}

int FakeSerial::Close(int p) {
  calls.push_back("close");
  if (p != port || !open) return platform::kSerialNotOpen;
  open = false;
  return platform::kSerialOk;
}

platform::WaitWatch FakeSerial::LineWatch(int p, int) {
  platform::WaitWatch watch;
  watch.input = p == port && open;
  return watch;
}

void FakeSerial::Tick() {
  Drain(drainPerTick);
}

// The driver's bytes go first and leave no trace in `sent`. With kernelQueued 3 and "HELLO"
// queued, draining 5 empties the driver, sends "HE" and leaves "LLO".
void FakeSerial::Drain(int bytes) {
  if (!open || bytes <= 0) return;
  int fromDriver = std::min(bytes, kernelQueued);
  kernelQueued -= fromDriver;
  std::size_t n = static_cast<std::size_t>(bytes - fromDriver);
  if (n > queued.size()) n = queued.size();
  sent += queued.substr(0, n);
  queued.erase(0, n);
}

// Works on a port not yet open as well; Open does not clear the queue, so such bytes are there to
// read afterwards.
void FakeSerial::PeerTypes(const std::string& text, std::uint16_t errors) {
  for (unsigned char ch : text) received.emplace_back(ch, errors);
}

int ScriptedRandom::Next() {
  draws++;
  if (!script.empty()) {
    int value = script.front();
    script.pop_front();
    return value;
  }
  // The fallback does not advance while the script lasts, so its first value after the script is
  // the first one of its seed.
  return fallback.Next();
}

bool FailingFileSystem::Fails() {
  // The count goes up before the comparison, so failAt 1 fails the first operation. Only that one
  // fails, and each later operation clears the reason again.
  reason_ = ++operations == failAt ? "Input/output error" : nullptr;
  return reason_ != nullptr;
}
// Has to be asked after Fails, which would wipe the reason set here.
bool FailingFileSystem::Refused(const char* path) {
  if (notWritable.count(path) == 0) return false;
  reason_ = "Permission denied";
  return true;
}

int FailingFileSystem::Open(const char* path, platform::OpenMode mode) {
  if (Fails()) return -1;
  int handle = real_->Open(path, mode);
  // Write knows only the handle, so the name is kept here to match it against `full`; the match is
  // on the exact string passed to Open.
  if (handle >= 0) openPaths_[handle] = path;
  return handle;
}
long FailingFileSystem::Read(int handle, void* buffer, std::size_t size) {
  if (Fails()) return -1;
  return real_->Read(handle, buffer, size);
}
bool FailingFileSystem::Write(int handle, const void* bytes, std::size_t size) {
  if (Fails()) return false;
  auto opened = openPaths_.find(handle);
  if (opened != openPaths_.end() && full.count(opened->second) != 0) {
    reason_ = "No space left on device";
    return false;
  }
  return real_->Write(handle, bytes, size);
}
bool FailingFileSystem::AppendRecord(const char* path, const void* bytes, std::size_t size) {
  // Kept before anything can fail, so a test sees the record even when the append is refused.
  records.emplace_back(static_cast<const char*>(bytes), size);
  if (Fails()) return false;
  if (full.count(path) != 0) {
    reason_ = "No space left on device";
    return false;
  }
  return real_->AppendRecord(path, bytes, size);
}
bool FailingFileSystem::Sync(int handle) {
  if (Fails()) return false;
  return real_->Sync(handle);
}
bool FailingFileSystem::Close(int handle) {
  // A failed close still releases the handle, as on POSIX.
  bool failed = Fails();
  // The system may give the same number to the next file opened, which must not inherit this name.
  openPaths_.erase(handle);
  bool closed = real_->Close(handle);
  return closed && !failed;
}
bool FailingFileSystem::Rename(const char* from, const char* to) {
  if (Fails()) return false;
  if (beforeRename) beforeRename(from, to);
  if (!real_->Rename(from, to)) return false;
  // Counted only after the real rename worked, and only when `to` is spelled exactly as the
  // watched name.
  if (!renameWatched.empty() && renameWatched == to) renamesSeen++;
  return true;
}
bool FailingFileSystem::WatchRenamesOnto(const char*, const char* name) {
  if (!renameWatchWorks) return false;
  renameWatched = name;
  return true;
}
platform::WaitWatch FailingFileSystem::RenameWatch() {
  platform::WaitWatch watch;
  watch.ready = renamesSeen > 0;
  return watch;
}
// However many renames came, one call takes them all. Until it is called, each sleep that watches
// for saves ends at once.
bool FailingFileSystem::TakeRenames() {
  renameWatchTakes++;
  bool seen = renamesSeen > 0;
  renamesSeen = 0;
  return seen;
}
// Goes around the counted operations and beforeRename, so another node's save does not shift which
// operation failAt hits.
void FailingFileSystem::OtherNodeSaved(const std::string& gameFile, const std::string& bytes) {
  const std::string fresh = gameFile + ".OTHER";
  {
    // The inner block closes the stream, so all bytes are written out before the file is renamed
    // into place.
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::filesystem::rename(fresh, gameFile);
  if (!renameWatched.empty() && renameWatched == gameFile) renamesSeen++;
}
bool FailingFileSystem::Remove(const char* path) {
  if (Fails()) return false;
  return real_->Remove(path);
}
long FailingFileSystem::Size(int handle) {
  return real_->Size(handle);
}
bool FailingFileSystem::Missing(const char* path) {
  // A failed check answers false, the same as for a file that is there; LastFailure tells the two
  // apart.
  if (Fails()) return false;
  return real_->Missing(path);
}
bool FailingFileSystem::MayWrite(const char* path) {
  if (Fails() || Refused(path)) return false;
  return real_->MayWrite(path);
}
bool FailingFileSystem::MayCreateFilesIn(const char* path) {
  if (Fails() || Refused(path)) return false;
  return real_->MayCreateFilesIn(path);
}
int FailingFileSystem::PermissionBits(const char* path) {
  if (Fails()) return -1;
  return real_->PermissionBits(path);
}
bool FailingFileSystem::SetPermissionBits(int handle, int bits) {
  if (Fails()) return false;
  return real_->SetPermissionBits(handle, bits);
}
void FailingFileSystem::TakeOwnerOf(int handle, const char* path) {
  real_->TakeOwnerOf(handle, path);
}
bool FailingFileSystem::NoRoomFor(const char* path, std::size_t bytes) {
  if (full.count(path) != 0) {
    reason_ = "No space left on device";
    return true;
  }
  return real_->NoRoomFor(path, bytes);
}
bool FailingFileSystem::SyncDirectory(const char* path) {
  if (Fails()) return false;
  return real_->SyncDirectory(path);
}
const char* FailingFileSystem::LastFailure() {
  return reason_ ? reason_ : real_->LastFailure();
}

// Locks are real, and are not counted among the file operations that can be made to fail: a
// test of another node holds one through a second file table of its own.
platform::LockResult FailingFileSystem::TryLock(const char* path) {
  return real_->TryLock(path);
}

// A node that lets go while another waits in the kernel hands the lock to the one waiting, however
// soon it asks for it again: the duringLockWait hook lets go (and takes it again in a later tick).
platform::LockResult FailingFileSystem::WaitLock(const char* path) {
  platform::LockResult result = real_->TryLock(path);
  if (result != platform::LockResult::kBusy) return result;
  if (duringLockWait) {
    duringLockWait(path);
    result = real_->TryLock(path);
    if (result != platform::LockResult::kBusy) return result;
  }
  // The tick's hooks may release the lock, but this step still returns kBusy; the caller's next
  // step finds it free.
  platform::Sys().clock->SleepOneTick();
  return result;
}

void FailingFileSystem::Unlock(const char* path) {
  real_->Unlock(path);
}

bool FailingFileSystem::HoldMark(const char* path, std::uint64_t key) {
  return real_->HoldMark(path, key);
}

bool FailingFileSystem::MarkHeldElsewhere(const char* path, std::uint64_t key) {
  return real_->MarkHeldElsewhere(path, key);
}

FakePlatform::FakePlatform() {
  // Taken before anything is replaced, so the destructor can put the earlier platform back.
  saved_ = platform::Sys();
  std::error_code error;
  oldDirectory_ = std::filesystem::current_path(error).string();
  directory = MakeTempDirectory("kultivax-test-");
  std::filesystem::current_path(directory, error);
  // Going on would leave the test's files in the directory it was started from.
  if (error) std::abort();
  // Registered first, so both lines have drained before any onTick hook a test adds looks at them.
  clock.onTick.push_back([this](std::int64_t) {
    serial.Tick();
    telnet.Tick();
  });
  platform::Sys() = platform::Platform{&clock, &console, &serial, &telnet,
                                       &files, &process, &random, &standardError};
  ResetRunRecords();
}

FakePlatform::~FakePlatform() {
  // The installed platform points at this object's members, so it must be replaced before they are
  // destroyed.
  platform::Sys() = saved_;
  std::error_code error;
  // Leaves the temporary directory before it is removed.
  if (!oldDirectory_.empty()) std::filesystem::current_path(oldDirectory_, error);
  if (error) std::abort();
  std::filesystem::remove_all(directory, error);
}

void FakePlatform::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(directory + "/" + name, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string; FileExists tells it from an empty file.
std::string FakePlatform::ReadFile(const std::string& name) const {
  std::ifstream in(directory + "/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool FakePlatform::FileExists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(directory + "/" + name, error);
}

// The fake Exit throws, so the body's locals are destroyed on the way out, unlike in a real
// process end. Other exceptions pass through to the test.
int ExitStatusOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
  return -1;
}

}  // namespace kx::testing
