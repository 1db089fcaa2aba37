// The UTF-8 layer over a caller's line: output encoded on its way into the backend's queue,
// input decoded on its way out of it, everything else passed on as it is.
#include "platform/utf8_line.h"

#include <algorithm>

namespace kx::platform {

void Utf8Line::Wrap(SerialLibrary* backend, int txSize) {
  backend_ = backend;
  txCapacity_ = std::max(txSize - 1, 1);
  waitingAtMost_ = txCapacity_;  // unknown until the backend is first asked
  errors_ = 0;
  ForgetInput();
}

void Utf8Line::ForgetInput() {
  decoder_ = Utf8Decoder{};
  keys_.clear();
}

int Utf8Line::Open(int port, int rxSize, int txSize) {
  txCapacity_ = std::max(txSize - 1, 1);
  return backend_->Open(port, rxSize, txSize);
}

int Utf8Line::Adopt(int port, int descriptor, int rxSize, int txSize) {
  txCapacity_ = std::max(txSize - 1, 1);
  return backend_->Adopt(port, descriptor, rxSize, txSize);
}

int Utf8Line::SetLine(int port, const SerialLineParams& params) {
  return backend_->SetLine(port, params);
}

int Utf8Line::PurgeIn(int port) {
  ForgetInput();
  return backend_->PurgeIn(port);
}

int Utf8Line::PurgeOut(int port) {
  return backend_->PurgeOut(port);
}

int Utf8Line::OutQueued(int port, int& count) {
  int status = backend_->OutQueued(port, count);
  waitingAtMost_ = count;
  return status;
}

int Utf8Line::Send(int port, int length, const char* text, int& sent) {
  sent = 0;
  length = std::max(length, 0);
  auto fitting = [&] {
    int room = std::clamp(txCapacity_ - waitingAtMost_, 0, kMostLineBytes);
    return TextFitting(text, length, room);
  };
  int take = fitting();
  if (take < length) {
    int waiting = 0;
    OutQueued(port, waiting);  // the queue may have drained since it was last asked
    take = fitting();
  }
  char line[kMostLineBytes];
  int lineBytes = static_cast<int>(WriteUtf8(text, static_cast<std::size_t>(take), line));
  int taken = 0;
  int status = backend_->Send(port, lineBytes, line, taken);
  waitingAtMost_ += taken;
  // The backend takes all that was reckoned to fit; should it take less, a character it took in
  // part counts as sent, and the rest of it is lost like the rest of a text on a failing line.
  int whole = TextFitting(text, take, taken);
  sent = whole + (LineBytes(text, whole) < taken ? 1 : 0);
  if (status == kSerialOk && sent < length) status = kSerialQueueFull;
  return status;
}

int Utf8Line::TakeKey(int port) {
  while (keys_.empty()) {
    unsigned char byte = 0;
    int waiting = 0;
    std::uint16_t errors = 0;
    int status = backend_->ReadChar(port, byte, waiting, errors);
    errors_ |= errors;
    if (status != kSerialOk) return status;
    unsigned char keys[4];
    std::size_t count = DecodeUtf8Byte(decoder_, byte, keys);
    keys_.insert(keys_.end(), keys, keys + count);
  }
  return kSerialOk;
}

int Utf8Line::ReadChar(int port, unsigned char& ch, int& waiting, std::uint16_t& errors) {
  ch = 0;
  waiting = 0;
  int status = TakeKey(port);
  errors = errors_;
  errors_ = 0;
  if (keys_.empty()) return status;
  ch = keys_.front();
  keys_.pop_front();
  waiting = static_cast<int>(keys_.size());
  return kSerialOk;
}

int Utf8Line::InQueued(int port, int& count, std::uint16_t& errors) {
  int status = TakeKey(port);
  count = static_cast<int>(keys_.size());
  errors = errors_;
  return status == kSerialNoChar ? kSerialOk : status;
}

int Utf8Line::UartStatus(int port) {
  return backend_->UartStatus(port);
}

int Utf8Line::SetOption(int port, int option, int value) {
  return backend_->SetOption(port, option, value);
}

int Utf8Line::Close(int port) {
  ForgetInput();
  errors_ = 0;
  return backend_->Close(port);
}

void Utf8Line::Pump() {
  backend_->Pump();
}

WaitWatch Utf8Line::LineWatch(int port, int mostWaiting) {
  return backend_->LineWatch(port, mostWaiting);
}

const char* Utf8Line::LastFailure() {
  return backend_->LastFailure();
}

int Utf8Line::LineBytes(const char* text, int length) {
  return static_cast<int>(Utf8Length(text, static_cast<std::size_t>(std::max(length, 0))));
}

int Utf8Line::TextFitting(const char* text, int length, int room) {
  return static_cast<int>(Cp437Fitting(text, static_cast<std::size_t>(std::max(length, 0)),
                                       static_cast<std::size_t>(std::max(room, 0))));
}

}  // namespace kx::platform
