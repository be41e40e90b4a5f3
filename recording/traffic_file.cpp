#include "recording/traffic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace recording {

TrafficFile::~TrafficFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TrafficFile::Open(const std::string& path, std::string& error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot write the traffic file " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  path_ = path;
  error_.clear();
  return true;
}

bool TrafficFile::Write(std::string_view line) {
  if (fd_ < 0) return false;
  // One write a line: the line is in the file before the next exchange starts.
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "the traffic file " + path_ + " could not be written (" +
               std::strerror(n < 0 ? errno : EIO) + "); traffic is no longer written to it";
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace recording
