#pragma once
// Small files the program keeps between runs, read and written safely: opening never blocks (a
// FIFO or a device in the file's place is refused, not waited on), a symbolic link is neither
// followed nor overwritten, and a file is replaced as a whole (written to a unique file beside
// it, flushed to the disk and renamed over it), so that a crash never leaves half a file.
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
  kFailed,      // could not be read or written (permissions, disk full, ...)
  kTooLarge,    // ReadWholeFile: longer than the limit
};

// Reads at most `max` bytes from the start of the regular file `path` into `data`.
FileStatus ReadRegularFile(const std::string& path, size_t max, std::vector<uint8_t>& data);

// Replaces the regular file `path` (created when missing, mode 0644 less the umask, an existing
// file's mode kept) by `data`. Anything but a regular file of that name is refused.
FileStatus ReplaceRegularFile(const std::string& path, std::span<const uint8_t> data);

// Reads a file the user named (a script, a secret) whole, following links and waiting on a pipe
// such as /dev/stdin; a folder is kNotRegular, more than `max` bytes kTooLarge.
FileStatus ReadWholeFile(const std::string& path, size_t max, std::vector<uint8_t>& data);

// kNotRegular when something other than a regular file has that name (not following a link).
FileStatus CheckRegularFile(const std::string& path);

}  // namespace platform
