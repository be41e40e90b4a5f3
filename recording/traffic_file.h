#pragma once
// The sensor traffic written to a file as it happens (the command line's --traffic-file): one line
// a request or reply, each written at once, so that the file is complete up to the last exchange
// whenever the program ends. A write that fails ends the writing; the reason is kept.
#include <string>
#include <string_view>

namespace recording {

class TrafficFile {
 public:
  TrafficFile() = default;
  ~TrafficFile();
  TrafficFile(const TrafficFile&) = delete;
  TrafficFile& operator=(const TrafficFile&) = delete;

  // Creates `path`, or empties the file of that name. False with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  // Writes `line` and a line feed. False when the file is not open or the write failed (the
  // first failure closes the file and sets error()).
  bool Write(std::string_view line);
  bool is_open() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace recording
