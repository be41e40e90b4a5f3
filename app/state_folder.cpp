/*
 * Decides where the program keeps its state files and where it finds its help document.
 * CurrentStateFolderInputs gathers the working directory and the environment. ChooseStateFolder
 * picks a folder from them, touching the disk only to check whether files exist.
 * PrepareStateFolder must then create that folder before any file is written there. StatePath,
 * ShareFolderOf and HelpDocumentPath build file paths from the result, and DescribeFiles turns it
 * into help text.
 */
#include "app/state_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/account.h"
#include "state/state_files.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

}  // namespace

StateFolderInputs CurrentStateFolderInputs() {
  StateFolderInputs in;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // An unreadable working directory leaves the field empty, which HoldsStateFiles treats as
  // holding nothing.
  if (!ec) in.working_directory = cwd.string();
  in.xdg_config_home = Environment("XDG_CONFIG_HOME");
  in.home = Environment("HOME");
  // An empty HOME falls back to the account's home directory.
  if (in.home.empty()) in.home = platform::AccountHome();
  return in;
}

bool HoldsStateFiles(const std::string& folder) {
  if (folder.empty()) return false;
  // Any one of the three files is enough; an error while checking counts as absent.
  for (const char* name : {kVelmorIni, kCommunicationModeIni, kCommParameterIni}) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / name, ec)) return true;
  }
  return false;
}

StateFolder ChooseStateFolder(const StateFolderInputs& in) {
  // A working directory that holds state files wins over XDG_CONFIG_HOME and HOME, and is marked
  // so that nothing is created in it.
  if (HoldsStateFiles(in.working_directory)) return {in.working_directory, true};
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules ask.
  fs::path config;
  if (IsAbsolute(in.xdg_config_home)) {
    config = in.xdg_config_home;
  } else if (IsAbsolute(in.home)) {
    config = fs::path(in.home) / ".config";
  } else {
    // With neither an absolute XDG_CONFIG_HOME nor an absolute HOME the path stays empty, which
    // PrepareStateFolder reports as an error.
    return {};
  }
  return {(config / kStateFolderName).lexically_normal().string(), false};
}

bool PrepareStateFolder(const StateFolder& folder, std::string& error) {
  if (folder.working_directory) return true;
  if (folder.path.empty()) {
    error = "no folder for the state files: neither XDG_CONFIG_HOME nor HOME names one";
    return false;
  }
  fs::path partial;
  // Creates each component in turn with mode 0700. An absolute path starts with "/", whose mkdir
  // fails with EEXIST and is skipped like any folder already there.
  for (const fs::path& part : fs::path(folder.path)) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot create the folder " + partial.string() +
            " for the state files: " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  // EEXIST is also returned when a plain file of that name exists, so the full path is checked to
  // be a directory.
  if (!fs::is_directory(folder.path, ec)) {
    error = folder.path + " is not a folder; the state files cannot be kept there";
    return false;
  }
  return true;
}

std::string StatePath(const std::string& folder, const std::string& name) {
  // An empty folder leaves the bare name, which resolves against the working directory.
  return folder.empty() ? name : (fs::path(folder) / name).string();
}

std::string ShareFolderOf(const std::string& executable) {
  // The share folder sits beside the executable's bin folder, so "/usr/bin/x" gives "/usr/share/"
  // followed by kStateFolderName. A bare name with no directory gives an empty string.
  fs::path bin = fs::path(executable).parent_path();
  if (bin.empty()) return {};
  return (bin.parent_path() / "share" / kStateFolderName).lexically_normal().string();
}

std::string OwnShareFolder() {
  std::error_code ec;
  // Reads the running executable's path from the Linux /proc link; if that fails there is no share
  // folder.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : ShareFolderOf(self.string());
}

std::string HelpDocumentPath(const std::string& state_folder, const std::string& share_folder) {
  std::string own = StatePath(state_folder, kHelpDocument);
  std::error_code ec;
  // The state folder's copy is preferred. The shared copy is used only when it exists; otherwise
  // the state folder's path is returned even if no file is there.
  if (fs::exists(own, ec) || share_folder.empty()) return own;
  std::string shared = StatePath(share_folder, kHelpDocument);
  return fs::exists(shared, ec) ? shared : own;
}

std::string DescribeFiles(const StateFolder& folder, const std::string& share_folder) {
  std::string text =
      "Files:\n"
      "  The state files (velmor.ini, CommunicationMode.ini, CommParameter.ini,\n"
      "  lumenmbusconfig.dat and the search lists) stay in the working directory when it\n"
      "  already holds velmor.ini, CommunicationMode.ini or CommParameter.ini; otherwise\n"
      "  they go to $XDG_CONFIG_HOME/velmor (~/.config/velmor when XDG_CONFIG_HOME is not\n"
      "  set), created on first start. The help document is opened from the state folder,\n"
      "  else from the installed share folder.\n";
  text += "  State folder of this run: ";
  if (folder.path.empty()) {
    text += "none (neither XDG_CONFIG_HOME nor HOME is set)\n";
  } else {
    text += folder.path;
    text += folder.working_directory ? " (the working directory, which holds state files)\n"
                                     : " (the user's folder)\n";
  }
  text += "  Help document: " + HelpDocumentPath(folder.path, share_folder) + "\n";
  return text;
}

}  // namespace app
