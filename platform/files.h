#pragma once
// Small files the program keeps between runs, read and written safely: opening never blocks (a
// FIFO or a device in the file's place is refused, not waited on), a symbolic link is neither
// followed nor overwritten, and a file is replaced as a whole (written to a unique file beside
// it, flushed to the disk and renamed over it), so that a crash never leaves half a file.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class FileStatus {
  kOk,
  kMissing,     // nothing of that name
  kNotRegular,  // a symbolic link, FIFO, device, socket or folder of that name: left alone
  kReadOnly,    // a regular file the user may not write, or that has no write permission at all
                // (0444, also for root): left as it is
  kFailed,      // could not be read or written (permissions, disk full, ...)
  kTooLarge,    // ReadWholeFile: longer than the limit
};

// Whether a symbolic link at the path itself is refused (the program's own files) or followed to
// the regular file it points to (a file the user named, such as a settings file).
enum class Links { kRefuse, kFollow };

// Reads at most `max` bytes from the start of the regular file `path` into `data`.
FileStatus ReadRegularFile(const std::string& path, size_t max, std::vector<uint8_t>& data,
                           Links links = Links::kRefuse);

// Replaces the regular file `path` (created when missing, mode 0644 less the umask, an existing
// file's mode kept) by `data`. Anything but a regular file of that name is refused, and so is a
// read-only one. Every write is checked up to the close and the data flushed to the disk; on any
// failure the file is left as it was and nothing is left beside it.
FileStatus ReplaceRegularFile(const std::string& path, std::span<const uint8_t> data);

// Opens the regular file `path` for writing as a stream (a log, a recording): kEmpty creates it
// (mode 0644 less the umask) or empties it, kAppend appends to an existing one. Never blocks and
// never follows a link; refuses what ReplaceRegularFile refuses. On kOk `fd` is a blocking
// descriptor the caller closes.
enum class WriteStart { kEmpty, kAppend };
FileStatus OpenRegularFileForWriting(const std::string& path, WriteStart start, int& fd);

// Why a write of a file failed, to follow its name in a message: "is not a regular file",
// "is read-only", "could not be written", ...
const char* WriteFailureReason(FileStatus status);

// Writes all of `data` to `fd`, going on after a signal. 0, or the error number of the failure
// (EIO for a write that took nothing).
int WriteAll(int fd, std::span<const uint8_t> data);

// Reads a file the user named (a script, a secret) whole, following links and waiting on a pipe
// such as /dev/stdin; a folder is kNotRegular, more than `max` bytes kTooLarge.
FileStatus ReadWholeFile(const std::string& path, size_t max, std::vector<uint8_t>& data);

// kNotRegular when something other than a regular file has that name (not following a link),
// kReadOnly when it is a regular file that ReplaceRegularFile would leave as it is.
FileStatus CheckRegularFile(const std::string& path);

// Creates `folder` and the parents it lacks with `mode` (less the umask). False with the reason
// in `error` ("cannot create the folder F (reason)" or "F is not a folder").
bool MakeFolders(const std::string& folder, mode_t mode, std::string& error);

}  // namespace platform
