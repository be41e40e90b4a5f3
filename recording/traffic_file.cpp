/*
 * Sends traffic lines to a regular file that the platform helper creates or empties, issuing one
 * WriteAll call per line. Open must succeed before Write does anything. The first failed write
 * stores a message built with strerror, closes the descriptor and sets it to -1, so every later
 * Write returns false without trying again.
 */
#include "recording/traffic_file.h"

#include <unistd.h>

#include <cstring>
#include <span>

#include "platform/files.h"

namespace recording {

TrafficFile::~TrafficFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TrafficFile::Open(const std::string& path, std::string& error) {
  if (fd_ >= 0) ::close(fd_);
  // Without this reset, a failed open would leave the closed descriptor number in fd_, and is_open
  // would report true.
  fd_ = -1;
  const platform::FileStatus status =
      platform::OpenRegularFileForWriting(path, platform::WriteStart::kEmpty, fd_);
  if (status != platform::FileStatus::kOk) {
    error =
        "cannot write the traffic file " + path + ": it " + platform::WriteFailureReason(status);
    return false;
  }
  path_ = path;
  // A successful open forgets the reason stored by an earlier write failure.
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
  const int failure = platform::WriteAll(
      fd_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (failure != 0) {
    error_ = "the traffic file " + path_ + " could not be written (" + std::strerror(failure) +
             "); traffic is no longer written to it";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

}  // namespace recording
