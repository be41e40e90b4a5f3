#include "recording/recording_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

std::string SettingPath() {
  return ConfigHome() + "/velmor/recording-folder";
}

}  // namespace

std::string DocumentsFolder() {
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') return env;
  // Lines like XDG_DOCUMENTS_DIR="$HOME/Documents".
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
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
  std::ifstream in(SettingPath());
  std::string folder;
  if (in && std::getline(in, folder) && !folder.empty()) return folder;
  return DocumentsFolder();
}

bool SaveRecordingFolder(const std::string& folder) {
  std::string error;
  if (!MakeFolders(ConfigHome() + "/velmor", error)) return false;
  std::ofstream out(SettingPath(), std::ios::trunc);
  out << folder << "\n";
  return static_cast<bool>(out.flush());
}

bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "No folder given.";
    return false;
  }
  for (size_t pos = 1;; ++pos) {
    pos = folder.find('/', pos);
    std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "Cannot create the folder " + part + " (" + std::strerror(errno) + ").";
      return false;
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder.";
    return false;
  }
  return true;
}

}  // namespace recording
