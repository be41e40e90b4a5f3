#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell.h"

extern char** environ;

namespace platform {
namespace {

constexpr int kAnswerWithinMs = 3000;

// Blocks until the child has ended or `timeout_ms` have passed; true when it has ended.
bool ExitsWithin(pid_t pid, int timeout_ms) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  close(fd);
  return r > 0;
}

bool LooksLikeHtml(const std::string& path) {
  std::vector<uint8_t> head;
  if (ReadRegularFile(path, 63, head, Links::kFollow) != FileStatus::kOk) return false;
  // Up to the first NUL, as a text file's start.
  std::string start(head.begin(), std::find(head.begin(), head.end(), uint8_t{0}));
  for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return start.find("<!doctype html") != std::string::npos ||
         start.find("<html") != std::string::npos;
}

}  // namespace

DesktopShell::~DesktopShell() {
  if (alias_folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(alias_folder_, ec);
}

// A link "<name>.html" to the document in the private temporary folder; "" when none can be made.
std::string DesktopShell::HtmlAlias(const std::string& document) {
  namespace fs = std::filesystem;
  if (alias_folder_.empty()) {
    char tmpl[] = "/tmp/velmor-help-XXXXXX";
    if (!::mkdtemp(tmpl)) return {};
    alias_folder_ = tmpl;
  }
  const fs::path doc(document);
  const fs::path link = fs::path(alias_folder_) / (doc.stem().string() + ".html");
  std::error_code ec;
  fs::remove(link, ec);  // an earlier document of the same name
  fs::create_symlink(doc, link, ec);
  return ec ? std::string() : link.string();
}

ShellResult DesktopShell::OpenDocument(const std::string& path) {
  // Viewers that outlived their wait below are reaped here.
  std::erase_if(pending_, [](pid_t viewer) { return waitpid(viewer, nullptr, WNOHANG) != 0; });
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return ShellResult::kPathNotFound;
  if (!fs::exists(p.parent_path(), ec)) return ShellResult::kPathNotFound;
  if (!fs::is_regular_file(p, ec)) return ShellResult::kFileNotFound;

  // A help document written as a web page is handed to the viewer under a name that says so,
  // whatever its own name is, so that the desktop opens it with its browser.
  std::string file = p.string();
  if (p.extension() != ".html" && LooksLikeHtml(file)) {
    std::string link = HtmlAlias(file);
    if (!link.empty()) file = link;
  }
  char* argv[] = {const_cast<char*>("xdg-open"), file.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc == ENOMEM) return ShellResult::kOutOfMemory;
  if (rc != 0) return ShellResult::kError;
  // xdg-open hands the file to the viewer and returns; its status tells whether that worked.
  // Where it runs the viewer itself it does not return until the viewer closes: after a few
  // seconds without an answer the document counts as opened (the process is reaped later).
  if (!ExitsWithin(pid, kAnswerWithinMs)) {
    pending_.push_back(pid);
    return ShellResult::kOk;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ShellResult::kError;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ShellResult::kOk;
    case 2:
      return ShellResult::kFileNotFound;  // xdg-open: file does not exist
    default:
      return ShellResult::kError;
  }
}

}  // namespace platform
