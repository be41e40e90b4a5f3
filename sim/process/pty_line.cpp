/*
 * Creates and removes the pseudo-terminal behind one PtyLine. OpenPtyLine opens the pair, makes
 * the slave raw and the master non-blocking, and publishes the slave as DIR/COMn through a
 * symbolic link. ClosePtyLine undoes all of this. When the link cannot be made, OpenPtyLine closes
 * the pair itself.
 */
#include "sim/process/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

bool OpenPtyLine(PtyLine& line, const std::string& dir, std::string& error) {
  char name[128] = {};
  if (openpty(&line.master, &line.slave, name, nullptr, nullptr) != 0) {
    error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  line.slave_path = name;
  termios t{};
  // Raw mode turns off echo, line editing and newline translation, so protocol bytes pass through
  // unchanged.
  if (tcgetattr(line.slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(line.slave, TCSANOW, &t);
  }
  // ServeLine reads the master until read returns no data, which needs non-blocking reads.
  fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);
  fcntl(line.master, F_SETFD, FD_CLOEXEC);
  fcntl(line.slave, F_SETFD, FD_CLOEXEC);
  // The result is not checked; the folder may already exist, and any real failure shows up as a
  // symlink error.
  mkdir(dir.c_str(), 0755);
  line.link_path = dir + "/" + line.com_name;
  unlink(line.link_path.c_str());
  if (symlink(line.slave_path.c_str(), line.link_path.c_str()) != 0) {
    error = "cannot link " + line.link_path + ": " + std::strerror(errno);
    ClosePtyLine(line);
    return false;
  }
  return true;
}

void ClosePtyLine(PtyLine& line) {
  if (!line.link_path.empty()) {
    char target[256] = {};
    const ssize_t n = readlink(line.link_path.c_str(), target, sizeof target - 1);
    // The link is removed only while it still points at this line's slave. readlink does not
    // NUL-terminate its result, so n bounds the comparison.
    if (n > 0 && line.slave_path == std::string(target, n)) unlink(line.link_path.c_str());
    line.link_path.clear();
  }
  if (line.slave >= 0) close(line.slave);
  if (line.master >= 0) close(line.master);
  // Reset so that a second call closes nothing.
  line.slave = line.master = -1;
}

}  // namespace sim
