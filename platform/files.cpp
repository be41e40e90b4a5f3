#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the close succeeded (a delayed write error shows here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// After a rename the folder's entry must reach the disk too; failure here is not fatal.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Reads up to `max` bytes; false on a read error. The buffer starts at the size the file had
// (`expected`, 0 for a pipe or a /proc file) and grows as the bytes come, so that a small file
// read under a large limit costs no more than its own size.
bool ReadUpTo(int fd, size_t max, size_t expected, std::vector<uint8_t>& data) {
  constexpr size_t kLeastGrowth = 4096;
  // One byte more than expected, so that the end of the file is seen without growing.
  data.resize(std::min(max, expected + 1));
  size_t got = 0;
  while (got < max) {
    if (got == data.size()) data.resize(std::min(max, got + std::max(got, kLeastGrowth)));
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      data.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return true;
}

FileStatus OpenFailure() {
  if (errno == ENOENT) return FileStatus::kMissing;
  // O_NOFOLLOW refuses a symbolic link with ELOOP; a folder cannot be opened for writing.
  if (errno == ELOOP || errno == EISDIR) return FileStatus::kNotRegular;
  return FileStatus::kFailed;
}

}  // namespace

FileStatus CheckRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? FileStatus::kMissing : FileStatus::kFailed;
  return S_ISREG(st.st_mode) ? FileStatus::kOk : FileStatus::kNotRegular;
}

FileStatus ReadRegularFile(const std::string& path, size_t max, std::vector<uint8_t>& data) {
  data.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return OpenFailure();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return FileStatus::kFailed;
  if (!S_ISREG(st.st_mode)) return FileStatus::kNotRegular;
  return ReadUpTo(fd.get(), max, static_cast<size_t>(st.st_size), data) ? FileStatus::kOk
                                                                        : FileStatus::kFailed;
}

FileStatus ReadWholeFile(const std::string& path, size_t max, std::vector<uint8_t>& data) {
  data.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return OpenFailure();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return FileStatus::kFailed;
  if (S_ISDIR(st.st_mode)) return FileStatus::kNotRegular;
  const size_t expected = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  if (!ReadUpTo(fd.get(), max + 1, expected, data)) return FileStatus::kFailed;
  if (data.size() > max) {
    data.clear();
    return FileStatus::kTooLarge;
  }
  return FileStatus::kOk;
}

FileStatus ReplaceRegularFile(const std::string& path, std::span<const uint8_t> data) {
  struct stat st {};
  mode_t mode = 0;
  bool keep_mode = false;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return FileStatus::kNotRegular;
    mode = st.st_mode & 07777;
    keep_mode = true;
  } else if (errno != ENOENT) {
    return FileStatus::kFailed;
  }
  if (!keep_mode) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }

  std::string temp = path + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return FileStatus::kFailed;
  bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  // rename() replaces the name itself: had a link taken the name meanwhile, its target is kept.
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return FileStatus::kFailed;
  }
  SyncFolder(FolderOf(path));
  return FileStatus::kOk;
}

}  // namespace platform
