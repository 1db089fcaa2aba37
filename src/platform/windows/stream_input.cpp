// The reader of a standard input that is no console: it blocks in ReadFile on its own thread and
// hands each chunk over under a lock, setting an event that stays set while anything waits.
#include "platform/windows/stream_input.h"

#include <mutex>
#include <thread>

#include "platform/windows/services.h"

namespace kx::platform {
namespace {

struct StreamInput {
  std::mutex lock;
  std::deque<unsigned char> bytes;  // read and not yet taken
  bool ended = false;               // the end of the input, or a failed read
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

StreamInput& Input() {
  static StreamInput input;
  return input;
}

void ReadUntilTheEnd(HANDLE in) {
  StreamInput& input = Input();
  for (;;) {
    unsigned char chunk[256];
    DWORD got = 0;
    bool read = ReadFile(in, chunk, sizeof chunk, &got, nullptr) && got > 0;
    std::lock_guard<std::mutex> held(input.lock);
    if (read) {
      input.bytes.insert(input.bytes.end(), chunk, chunk + got);
    } else {
      input.ended = true;
    }
    SetEvent(input.ready);
    if (!read) return;
  }
}

void StartReader() {
  static const bool started = [] {
    // Left running to the end of the process, which ends it wherever it waits.
    std::thread(ReadUntilTheEnd, GetStdHandle(STD_INPUT_HANDLE)).detach();
    return true;
  }();
  (void)started;
}

}  // namespace

HANDLE StreamInputEvent() {
  StartReader();
  return Input().ready;
}

bool TakeStreamInput(std::deque<int>& keys, bool wait) {
  StartReader();
  StreamInput& input = Input();
  if (wait) {
    HANDLE handles[2] = {input.ready, RunEndingEvent()};
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  }
  std::lock_guard<std::mutex> held(input.lock);
  keys.insert(keys.end(), input.bytes.begin(), input.bytes.end());
  input.bytes.clear();
  if (!input.ended) ResetEvent(input.ready);
  return !input.ended || !keys.empty();
}

}  // namespace kx::platform
