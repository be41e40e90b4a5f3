#pragma once
// Where the COM names the program speaks of (COM1 to COM9) live on this host.
//
// COMn resolves, first match wins:
//   1. an override for n (command-line option --port COMn=PATH), used as given;
//   2. DIR/COMn when a port directory was given (--port-dir DIR) and that entry exists, so that
//      a virtual sensor can publish its pseudo-terminal as a symbolic link DIR/COM3 without root;
//   3. /dev/ttyS<n-1>, the host's n-th built-in serial port (COM1 is /dev/ttyS0).
// Names are taken without regard to case ("com3" is COM3); anything else has no device.
#include <map>
#include <string>

namespace platform {

class PortMap {
 public:
  void SetOverride(int com_number, const std::string& path) { overrides_[com_number] = path; }
  // Parses "COMn=PATH" as given to --port; false when it is not of that form.
  bool AddOverride(const std::string& assignment);
  void SetDirectory(const std::string& dir) { directory_ = dir; }
  // The device path for a COM name, or "" when the name is not COM1 to COM9.
  std::string DevicePath(const std::string& com_name) const;
  // 1 to 9 for "COM1" to "COM9", otherwise 0.
  static int ComNumber(const std::string& com_name);

 private:
  std::map<int, std::string> overrides_;
  std::string directory_;
};

}  // namespace platform
