#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  // Hands the descriptor over to the caller.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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
  // O_NOFOLLOW refuses a symbolic link with ELOOP; a folder cannot be opened for writing; a FIFO
  // opened for writing without blocking has no reader (ENXIO).
  if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return FileStatus::kNotRegular;
  return FileStatus::kFailed;
}

// A file without any write permission is kept as it is even by root, who may write it anyway:
// its owner made it read-only on purpose.
bool MayReplace(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

const char* WriteFailureReason(FileStatus status) {
  switch (status) {
    case FileStatus::kOk:
      return "was written";
    case FileStatus::kMissing:
      return "is missing";
    case FileStatus::kNotRegular:
      return "is not a regular file (a link, FIFO, device or folder), left alone";
    case FileStatus::kReadOnly:
      return "is read-only, kept as it is";
    case FileStatus::kTooLarge:
      return "is too large";
    case FileStatus::kFailed:
      break;
  }
  return "could not be written (no room on the disk, or no permission)";
}

int WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

FileStatus CheckRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? FileStatus::kMissing : FileStatus::kFailed;
  if (!S_ISREG(st.st_mode)) return FileStatus::kNotRegular;
  return MayReplace(path, st) ? FileStatus::kOk : FileStatus::kReadOnly;
}

FileStatus ReadRegularFile(const std::string& path, size_t max, std::vector<uint8_t>& data,
                           Links links) {
  data.clear();
  const int follow = links == Links::kRefuse ? O_NOFOLLOW : 0;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | follow | O_NOCTTY | O_CLOEXEC));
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
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return FileStatus::kNotRegular;
    if (!MayReplace(path, st)) return FileStatus::kReadOnly;
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = NewFileMode();
  } else {
    return FileStatus::kFailed;
  }

  // mkostemp creates the file exclusively: nothing planted under the temporary name is followed.
  std::string temp = path + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return FileStatus::kFailed;
  bool ok =
      ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), data) == 0 && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  // rename() replaces the name itself: had a link taken the name meanwhile, its target is kept.
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return FileStatus::kFailed;
  }
  SyncFolder(FolderOf(path));
  return FileStatus::kOk;
}

FileStatus OpenRegularFileForWriting(const std::string& path, WriteStart start, int& fd) {
  fd = -1;
  int flags = O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  flags |= start == WriteStart::kAppend ? O_APPEND : O_CREAT;
  Fd file(::open(path.c_str(), flags, NewFileMode()));
  if (file.get() < 0) {
    const bool denied = errno == EACCES;
    const FileStatus status = OpenFailure();
    return denied && CheckRegularFile(path) == FileStatus::kReadOnly ? FileStatus::kReadOnly
                                                                     : status;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return FileStatus::kFailed;
  if (!S_ISREG(st.st_mode)) return FileStatus::kNotRegular;
  if (!MayReplace(path, st)) return FileStatus::kReadOnly;
  if (start == WriteStart::kEmpty && ::ftruncate(file.get(), 0) != 0) return FileStatus::kFailed;
  // The descriptor blocks from here on, as a regular file's always does.
  const int status_flags = ::fcntl(file.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(file.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0)
    return FileStatus::kFailed;
  fd = file.Release();
  return FileStatus::kOk;
}

bool MakeFolders(const std::string& folder, mode_t mode, std::string& error) {
  if (folder.empty()) {
    error = "no folder given";
    return false;
  }
  for (size_t pos = 1;; ++pos) {
    pos = folder.find('/', pos);
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      error = "cannot create the folder " + part + " (" + std::strerror(errno) + ")";
      return false;
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace platform
