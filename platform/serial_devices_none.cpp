// Hosts built without udev: no device list; COM names still reach devices given by --port,
// --port-dir or a stored assignment.
#include "platform/serial_devices.h"

namespace platform {

namespace {
class NoSerialDeviceList : public SerialDeviceList {
 public:
  std::vector<SerialDeviceInfo> List() override { return {}; }
};
}  // namespace

std::unique_ptr<SerialDeviceList> MakeHostSerialDeviceList() {
  return std::make_unique<NoSerialDeviceList>();
}

}  // namespace platform
