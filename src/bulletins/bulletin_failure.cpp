// The one way every bulletin and web page reports a file it could not write.
#include "bulletins/bulletin_failure.h"

#include <cstdio>

#include "platform/platform.h"
#include "session/failure_line.h"
#include "session/run.h"
#include "timekeeping/event_log.h"
#include "ui/screen_kit.h"

namespace kx {

void BulletinFailed(const char* tag, const char* doing, const char* fileName) {
  // The reason is taken before the log's own file operations replace it.
  const char* failure = platform::Sys().files->LastFailure();
  char reason[128] = "";
  if (failure) std::snprintf(reason, sizeof reason, "%s", failure);
  char message[kTextBufferSize];
  std::snprintf(message, sizeof message, "[%s] Cannot %s file [%s].", tag, doing, fileName);
  LogEvent(message);
  if (!runState.withoutCaller) return;
  char what[kTextBufferSize];
  std::snprintf(what, sizeof what, "cannot %s the bulletin %s", doing, fileName);
  TellFailure(what, failure ? reason : nullptr);
}

}  // namespace kx
