// Folders on Windows: FindFirstFile for a folder's files, CreateDirectory, GetFullPathName and
// CREATE_NEW for the busy file.
#include "platform/folders.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace kx::platform {

// Stateless folder helpers: failures come back as return values, and the busy file is held by its
// existence on disk, not by an open handle.
char PathSeparator() {
  return '\\';
}

bool ListFiles(const char* folder, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = std::string(folder) + "\\*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  // A pattern that matches nothing is an empty folder, so success with no names; other errors,
  // such as a missing path, return false.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return true;
}

bool MakeFolder(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return true;
  // Creation also fails when the name exists: a folder already there counts as made, a plain file
  // does not.
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FullPath(const char* path) {
  char full[MAX_PATH * 2];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // For a result too long for the 520 bytes, the call returns the size needed, so the path goes
  // back unchanged.
  if (length == 0 || length >= sizeof full) return path;
  return full;
}

BusyFile TakeBusyFile(const char* path) {
  // CREATE_NEW tests and creates in one step, so two processes cannot both take the file.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? BusyFile::kHeld
                                                                       : BusyFile::kFailed;
  }
  char pid[24];
  // At most ten digits, CR, LF and the terminator: 13 of 24 bytes.
  int length = std::snprintf(pid, sizeof pid, "%lu\r\n", GetCurrentProcessId());
  DWORD written = 0;
  WriteFile(file, pid, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
  return BusyFile::kTaken;
}

}  // namespace kx::platform
