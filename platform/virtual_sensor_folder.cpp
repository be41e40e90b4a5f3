/*
 * Sets up a per-user folder that a velmor-sim process serves lines from, and decides whether a
 * running instance holds it. A claim runs in a fixed order: create the folder as 0700, check it is
 * a real directory owned by this user and writable by nobody else, and refuse if another live
 * velmor-sim has its pid in the pid file. Only then does it remove leftovers and write this
 * process's pid. A folder counts as live only when it passes the same ownership check and its pid
 * belongs to a running process whose name is exactly velmor-sim. Release removes the pid file only
 * if it still names this process.
 */
#include "platform/virtual_sensor_folder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

// The folder exists, is a folder (not a link to one), is ours and nobody else may write to it.
bool SafelyOwn(const std::string& folder, std::string& why) {
  struct stat st {};
  // lstat does not follow a link, so a symlink to a directory fails the S_ISDIR test below.
  if (lstat(folder.c_str(), &st) != 0) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = folder + " is not a folder";
    return false;
  }
  if (st.st_uid != getuid()) {
    why = folder + " belongs to another user";
    return false;
  }
  // Owner write is allowed; any group or other write bit refuses the folder.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = folder + " may be written by other users";
    return false;
  }
  return true;
}

// The pid in the folder's pid file, or 0.
pid_t PidInFolder(const std::string& folder) {
  std::vector<uint8_t> data;
  if (ReadRegularFile(folder + "/" + kVirtualSensorPidFile, 32, data) != FileStatus::kOk) return 0;
  const std::string text(data.begin(), data.end());
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  // The number must be positive and end at a newline or the end of the text. "123\n" gives 123;
  // "12x", "-5" and an empty file give 0, which callers treat as no holder.
  if (end == text.c_str() || pid <= 0 || (*end != '\n' && *end != '\0')) return 0;
  return static_cast<pid_t>(pid);
}

// The process `pid` runs and is a velmor-sim.
bool IsRunningVirtualSensor(pid_t pid) {
  // Signal 0 only probes for the process. EPERM means it exists under another user, so it still
  // counts as running.
  if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
  std::vector<uint8_t> comm;
  if (ReadWholeFile("/proc/" + std::to_string(pid) + "/comm", 64, comm) != FileStatus::kOk) {
    return false;
  }
  // The comm file ends with a newline, hence the exact comparison with "velmor-sim\n".
  return std::string(comm.begin(), comm.end()) == "velmor-sim\n";
}

// Removes the links, socket and pid file a velmor-sim left in the folder; nothing else.
void RemoveLeftovers(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // Only COM1 to COM9 match: the name must be exactly four characters, so COM10 and COM0 are
    // left alone.
    const bool com_link = name.size() == 4 && name.rfind("COM", 0) == 0 && name[3] >= '1' &&
                          name[3] <= '9';
    if (!com_link && name != kVirtualSensorBtSocket && name != kVirtualSensorPidFile) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat is used so a link is judged as a link, never by its target.
    if (lstat(path.c_str(), &st) != 0) continue;
    // A COM name that is not a symlink is kept, like the regular COM2 file in the tests.
    if (com_link && !S_ISLNK(st.st_mode)) continue;
    // The socket name is removed only when it really is a socket; the pid file is unlinked
    // whatever its type.
    if (name == kVirtualSensorBtSocket && !S_ISSOCK(st.st_mode)) continue;
    unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace

std::string VirtualSensorFolderFor(const char* xdg_runtime_dir, unsigned uid) {
  if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
    return std::string(xdg_runtime_dir) + "/velmor-sim";
  }
  return "/tmp/velmor-sim-" + std::to_string(uid);
}

std::string DefaultVirtualSensorFolder() {
  return VirtualSensorFolderFor(std::getenv("XDG_RUNTIME_DIR"), getuid());
}

bool ClaimVirtualSensorFolder(const std::string& folder, std::string& error) {
  // EEXIST lets an existing folder be reused, but its mode is not changed here; SafelyOwn then
  // decides whether it is acceptable.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  if (!SafelyOwn(folder, error)) return false;
  const pid_t holder = PidInFolder(folder);
  // A pid equal to ours lets the same process claim again. A dead holder, or a live process that
  // is not velmor-sim, is taken over.
  if (holder != 0 && holder != getpid() && IsRunningVirtualSensor(holder)) {
    error = "another velmor-sim (process " + std::to_string(holder) + ") serves " + folder;
    return false;
  }
  // Leftovers are removed only after the ownership and holder checks, so nothing is unlinked in a
  // folder that another user or a live instance controls.
  RemoveLeftovers(folder);
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ReplaceRegularFile(folder + "/" + kVirtualSensorPidFile,
                         {reinterpret_cast<const uint8_t*>(pid.data()), pid.size()}) !=
      FileStatus::kOk) {
    error = "cannot write " + folder + "/" + kVirtualSensorPidFile;
    return false;
  }
  return true;
}

void ReleaseVirtualSensorFolder(const std::string& folder) {
  // The pid check keeps a folder claimed since by another process from losing its pid file.
  if (PidInFolder(folder) == getpid()) unlink((folder + "/" + kVirtualSensorPidFile).c_str());
}

bool VirtualSensorFolderLive(const std::string& folder) {
  std::string why;
  // SafelyOwn runs first; a missing or malformed pid file gives 0, which IsRunningVirtualSensor
  // rejects.
  return SafelyOwn(folder, why) && IsRunningVirtualSensor(PidInFolder(folder));
}

}  // namespace platform
