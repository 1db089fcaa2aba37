// The watch on the game directory for the rename that ends every save: a change notification
// on the directory's file names, which a waiting door waits on with its other handles. The
// notification does not name the file; the board compares the game it reads with what it shows.
#include <windows.h>

#include "platform/windows/files.h"
#include "platform/windows/services.h"

namespace kx::platform {

bool WindowsFileSystem::WatchRenamesOnto(const char* directory, const char*) {
  if (renameWatch_ != -1) return true;
  HANDLE change = FindFirstChangeNotificationA(directory, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  if (change == INVALID_HANDLE_VALUE) return Failed();
  renameWatch_ = NumberOfHandle(change);
  return true;
}

WaitWatch WindowsFileSystem::RenameWatch() {
  WaitWatch watch;
  watch.descriptor = renameWatch_;
  watch.input = renameWatch_ != -1;
  return watch;
}

bool WindowsFileSystem::TakeRenames() {
  if (renameWatch_ == -1) return false;
  HANDLE change = HandleOfNumber(renameWatch_);
  if (WaitForSingleObject(change, 0) != WAIT_OBJECT_0) return false;
  // Asks for the next change; what comes meanwhile signals the handle again.
  FindNextChangeNotification(change);
  return true;
}

}  // namespace kx::platform
