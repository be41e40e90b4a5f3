#pragma once
// Opening a document with the desktop's default viewer.
#include <string>
#include <vector>

namespace platform {

enum class ShellResult { kOk, kOutOfMemory, kFileNotFound, kPathNotFound, kBadFormat, kError };

class Shell {
 public:
  virtual ~Shell() = default;
  virtual ShellResult OpenDocument(const std::string& path) = 0;
};

// Checks the file, then hands it to xdg-open as a plain argument (never through a shell).
// A web page under another name is handed over as a link "<name>.html" in a private temporary
// folder, made once and removed with the shell (when the program ends).
class DesktopShell : public Shell {
 public:
  DesktopShell() = default;
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;
  ~DesktopShell() override;
  ShellResult OpenDocument(const std::string& path) override;

 private:
  std::string HtmlAlias(const std::string& document);

  std::vector<int> pending_;  // viewers still running, reaped at the next open
  std::string alias_folder_;  // "" until the first alias is made
};

class FakeShell : public Shell {
 public:
  ShellResult OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return result;
  }
  ShellResult result = ShellResult::kOk;
  std::vector<std::string> opened;
};

}  // namespace platform
