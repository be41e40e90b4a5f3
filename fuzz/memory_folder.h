#pragma once
// Where the fuzz targets keep the files of an input: a folder in memory (/dev/shm) where the host
// has one, else /tmp. The program flushes every state file it writes to the disk; on a disk that
// costs milliseconds an input (more while other programs write), in memory nothing.
#include <unistd.h>

#include <string>

namespace fuzz {

inline const std::string& MemoryFolder() {
  static const std::string folder = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
  return folder;
}

}  // namespace fuzz
