#pragma once
// The serial devices present on this host, described so that a person recognises them: the USB
// maker and product, the serial number and the stable /dev/serial/by-id name that stays the same
// after the adapter is plugged in again (possibly as another /dev/ttyUSBn).
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SerialDeviceInfo {
  std::string path;     // /dev/ttyUSB0
  std::string by_id;    // /dev/serial/by-id/usb-Maker_Product_SERIAL-if00-port0, or ""
  std::string vendor;   // maker, as the device or the USB id database names it
  std::string product;  // product name
  std::string serial;   // the adapter's serial number, or ""
  std::string vid_pid;  // "0403:6001", or "" for a built-in port

  // The name under which an assignment is kept: by-id when there is one, else the path.
  const std::string& StableName() const { return by_id.empty() ? path : by_id; }
  // One line for a list: "FT232R USB UART (FTDI), SN A10K3B2C, /dev/ttyUSB0".
  std::string Description() const;
};

class SerialDeviceList {
 public:
  virtual ~SerialDeviceList() = default;
  // The devices present now, sorted by path. Built-in ports are listed only when a UART is
  // really behind them.
  virtual std::vector<SerialDeviceInfo> List() = 0;
};

// The host's device list (udev where the build has it, otherwise an empty list).
std::unique_ptr<SerialDeviceList> MakeHostSerialDeviceList();

// A list set by the test.
class FakeSerialDeviceList : public SerialDeviceList {
 public:
  std::vector<SerialDeviceInfo> devices;
  std::vector<SerialDeviceInfo> List() override { return devices; }
};

// True when `path` names a device the list reports (by path or by by-id name).
bool ListsDevice(const std::vector<SerialDeviceInfo>& devices, const std::string& path);

}  // namespace platform
