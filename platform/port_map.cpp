/*
 * Resolves a COM name by trying overrides, the port directory, the virtual sensor folder, user
 * assignments and then the built-in ttyS device. It returns the first hit with its source, and
 * checks the folders on disk at each call.
 */
#include "platform/port_map.h"

#include <sys/stat.h>

#include <cctype>

namespace platform {

int PortMap::ComNumber(const std::string& name) {
  // Only four characters, so COM10 and longer give 0, as does COM0.
  if (name.size() != 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  char d = name[3];
  return (d >= '1' && d <= '9') ? d - '0' : 0;
}

bool PortMap::AddOverride(const std::string& assignment) {
  auto eq = assignment.find('=');
  // At least one character must follow the '=', so "COM3=" is refused rather than setting an empty
  // path.
  if (eq == std::string::npos || eq + 1 >= assignment.size()) return false;
  int n = ComNumber(assignment.substr(0, eq));
  if (n == 0) return false;
  SetOverride(n, assignment.substr(eq + 1));
  return true;
}

void PortMap::SetAssignment(int com_number, const std::string& device) {
  if (device.empty())
    assignments_.erase(com_number);
  else
    assignments_[com_number] = device;
}

std::string PortMap::Assignment(int com_number) const {
  auto it = assignments_.find(com_number);
  return it == assignments_.end() ? "" : it->second;
}

PortTarget PortMap::Resolve(const std::string& com_name) const {
  int n = ComNumber(com_name);
  if (n == 0) return {};
  if (auto it = overrides_.find(n); it != overrides_.end())
    return {it->second, PortSource::kOverride};
  if (!directory_.empty()) {
    std::string candidate = directory_ + "/COM" + std::to_string(n);
    struct stat st;
    // stat follows links, so a symbolic link whose target is gone does not count.
    if (::stat(candidate.c_str(), &st) == 0) return {candidate, PortSource::kDirectory};
  }
  if (!virtual_folder_.empty()) {
    std::string candidate = virtual_folder_ + "/COM" + std::to_string(n);
    struct stat st;
    // The entry alone is not enough: the live check must also say a sensor serves the folder.
    if (::stat(candidate.c_str(), &st) == 0 && virtual_live_ && virtual_live_())
      return {candidate, PortSource::kVirtualSensor};
  }
  if (auto it = assignments_.find(n); it != assignments_.end())
    return {it->second, PortSource::kAssigned};
  // COM1 maps to /dev/ttyS0 and COM9 to /dev/ttyS8.
  std::string builtin = "/dev/ttyS" + std::to_string(n - 1);
  if (devices_ == nullptr || ListsDevice(devices_->List(), builtin))
    return {builtin, PortSource::kBuiltIn};
  return {};
}

}  // namespace platform
