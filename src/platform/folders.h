// What the league needs of folders beside the file table: the files a folder holds (the
// mailer's inbound), making a folder, a full path for the mailer's attach lines, and the busy
// file by which programs sharing an outbound keep off each other's nodes.
#pragma once

#include <string>
#include <vector>

namespace kx::platform {

// The system's separator of folders in a path.
char PathSeparator();

// The names of the plain files in `folder` (no folders), in byte order. False when the folder
// cannot be read.
bool ListFiles(const char* folder, std::vector<std::string>& names);

// Makes the folder `path` when it is not there. True when it is there after.
bool MakeFolder(const char* path);

// The full path of `path` (as given when it is full already, else under the current folder).
std::string FullPath(const char* path);

enum class BusyFile {
  kTaken,  // this program made it and holds the node's files now
  kHeld,   // another program's is there: that node's files are not to be touched
  kFailed,
};
// Creates the busy file at `path` exclusively: never when one is there already.
BusyFile TakeBusyFile(const char* path);

}  // namespace kx::platform
