#include "recording/recording_folder.h"

#include <cstdlib>
#include <span>
#include <sstream>
#include <vector>

#include "platform/files.h"

namespace recording {
namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : ".";
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return config;
  return Home() + "/.config";
}

std::string SettingFolder() {
  return ConfigHome() + "/velmor";
}

std::string SettingPath() {
  return SettingFolder() + "/recording-folder";
}

// A folder name, or user-dirs.dirs, is far shorter than this; more is not read.
constexpr size_t kLargestFile = 64 * 1024;

// The text of a regular file (following a link when `links` says so); "" when there is none.
std::string ReadText(const std::string& path, platform::Links links) {
  std::vector<uint8_t> bytes;
  if (platform::ReadRegularFile(path, kLargestFile, bytes, links) != platform::FileStatus::kOk)
    return {};
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string DocumentsFolder() {
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') return env;
  // Lines like XDG_DOCUMENTS_DIR="$HOME/Documents".
  // The desktop's file: a link to it is followed (dotfiles are often linked), a FIFO never waited
  // on.
  std::istringstream in(ReadText(ConfigHome() + "/user-dirs.dirs", platform::Links::kFollow));
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return Home() + "/Documents";
}

std::string LoadRecordingFolder() {
  std::istringstream in(ReadText(SettingPath(), platform::Links::kRefuse));
  std::string folder;
  if (std::getline(in, folder) && !folder.empty()) return folder;
  return DocumentsFolder();
}

bool SaveRecordingFolder(const std::string& folder, std::string& error) {
  const std::string path = SettingPath();
  // The configuration folder is the user's own, as the state folder is.
  if (!platform::MakeFolders(SettingFolder(), 0700, error)) {
    error = "The recording folder is not kept for the next start: " + error + ".";
    return false;
  }
  const std::string text = folder + "\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const platform::FileStatus status = platform::ReplaceRegularFile(path, bytes);
  if (status == platform::FileStatus::kOk) return true;
  error = "The recording folder is not kept for the next start: " + path + " " +
          platform::WriteFailureReason(status) + ".";
  return false;
}

}  // namespace recording
