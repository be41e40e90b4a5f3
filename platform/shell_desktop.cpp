#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "platform/shell.h"

extern char** environ;

namespace platform {

ShellResult DesktopShell::OpenDocument(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return ShellResult::kPathNotFound;
  if (!fs::exists(p.parent_path(), ec)) return ShellResult::kPathNotFound;
  if (!fs::is_regular_file(p, ec)) return ShellResult::kFileNotFound;

  std::string file = p.string();
  char* argv[] = {const_cast<char*>("xdg-open"), file.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc == ENOMEM) return ShellResult::kOutOfMemory;
  if (rc != 0) return ShellResult::kError;
  // xdg-open hands the file to the viewer and returns; its status tells whether that worked.
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return ShellResult::kError;
  if (!WIFEXITED(status)) return ShellResult::kError;
  switch (WEXITSTATUS(status)) {
    case 0: return ShellResult::kOk;
    case 2: return ShellResult::kFileNotFound;  // xdg-open: file does not exist
    default: return ShellResult::kError;
  }
}

}  // namespace platform
