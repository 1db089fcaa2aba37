// The league's files read whole, in pieces as the system gives them, into a buffer sized from
// the file once its size is known to fit.
#include "league/whole_file.h"

#include "platform/platform.h"

namespace kx {

WholeFileRead ReadWholeFile(const char* path, std::size_t sizeMost,
                            std::vector<std::uint8_t>& bytes) {
  platform::FileSystem& files = *platform::Sys().files;
  int handle = files.Open(path, platform::OpenMode::kRead);
  if (handle < 0) return WholeFileRead::kUnopened;
  long size = files.Size(handle);
  WholeFileRead result = WholeFileRead::kRead;
  if (size < 0) result = WholeFileRead::kUnreadable;
  if (size >= 0 && static_cast<std::size_t>(size) > sizeMost) result = WholeFileRead::kTooLong;
  if (result == WholeFileRead::kRead) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (result == WholeFileRead::kRead && got < bytes.size()) {
      long piece = files.Read(handle, bytes.data() + got, bytes.size() - got);
      if (piece > 0) got += static_cast<std::size_t>(piece);
      if (piece <= 0) result = WholeFileRead::kUnreadable;
    }
  }
  files.Close(handle);
  return result;
}

}  // namespace kx
