#pragma once
// Where the COM names the program speaks of (COM1 to COM9) live on this host.
//
// COMn resolves, first match wins:
//   1. an override for n (command-line option --port COMn=PATH), used as given;
//   2. DIR/COMn when a port directory was given (--port-dir DIR) and that entry exists, so that
//      a virtual sensor can publish its pseudo-terminal as a symbolic link DIR/COM3 without root;
//   3. DIR/COMn of a running virtual sensor's folder (platform/virtual_sensor_folder.h), when the
//      program was given neither --port-dir nor --bt-sim: a velmor-sim started with no options
//      stands in for those COM names while it runs;
//   4. the device the user assigned to COMn in the properties dialog, kept by its stable
//      /dev/serial/by-id name, so that COMn stays the same adapter after replugging (when it is
//      unplugged, COMn names a device that is gone rather than some other port);
//   5. /dev/ttyS<n-1>, the host's n-th built-in serial port (COM1 is /dev/ttyS0), when a UART is
//      really behind it (when no device list is attached: always).
// Names are taken without regard to case ("com3" is COM3); anything else has no device.
#include <functional>
#include <map>
#include <string>

#include "platform/serial_devices.h"

namespace platform {

enum class PortSource { kNone, kOverride, kDirectory, kVirtualSensor, kAssigned, kBuiltIn };

struct PortTarget {
  std::string path;  // "" when nothing is behind the name
  PortSource source = PortSource::kNone;
};

class PortMap {
 public:
  void SetOverride(int com_number, const std::string& path) { overrides_[com_number] = path; }
  // Parses "COMn=PATH" as given to --port; false when it is not of that form.
  bool AddOverride(const std::string& assignment);
  void SetDirectory(const std::string& dir) { directory_ = dir; }
  // A virtual sensor's folder, used while `live` says a virtual sensor serves it.
  void SetVirtualSensorFolder(const std::string& folder, std::function<bool()> live) {
    virtual_folder_ = folder;
    virtual_live_ = std::move(live);
  }
  // The user's choice for COMn; "" removes it.
  void SetAssignment(int com_number, const std::string& device);
  std::string Assignment(int com_number) const;
  // The devices present, asked when a built-in port is considered; may be null.
  void SetDeviceList(SerialDeviceList* devices) { devices_ = devices; }

  PortTarget Resolve(const std::string& com_name) const;
  // The device path for a COM name, or "" when nothing is behind it.
  std::string DevicePath(const std::string& com_name) const { return Resolve(com_name).path; }
  // 1 to 9 for "COM1" to "COM9", otherwise 0.
  static int ComNumber(const std::string& com_name);

 private:
  std::map<int, std::string> overrides_;
  std::map<int, std::string> assignments_;
  std::string directory_;
  std::string virtual_folder_;
  std::function<bool()> virtual_live_;
  SerialDeviceList* devices_ = nullptr;
};

}  // namespace platform
