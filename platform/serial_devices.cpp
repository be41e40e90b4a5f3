/*
 * Builds the one-line text that names a serial device in a list, and checks whether a device list
 * holds a given path or by-id name.
 */
#include "platform/serial_devices.h"

namespace platform {

std::string SerialDeviceInfo::Description() const {
  std::string text = product;
  if (!vendor.empty()) text += text.empty() ? vendor : " (" + vendor + ")";
  // With neither product nor vendor, vid_pid names the device: "0403:6001" gives "USB serial
  // 0403:6001, /dev/ttyUSB0".
  if (text.empty()) text = vid_pid.empty() ? "Serial port" : "USB serial " + vid_pid;
  if (!serial.empty()) text += ", SN " + serial;
  return text + ", " + path;
}

bool ListsDevice(const std::vector<SerialDeviceInfo>& devices, const std::string& path) {
  for (const SerialDeviceInfo& d : devices)
    if (d.path == path || (!d.by_id.empty() && d.by_id == path)) return true;
  return false;
}

}  // namespace platform
