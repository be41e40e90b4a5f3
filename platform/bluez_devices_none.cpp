// Built when the system-bus library is not available: the host's known devices cannot be asked.
#include "platform/bluetooth_bluez.h"

namespace platform {

bool BluezKnownDevices(std::vector<BtDevice>& out) {
  out.clear();
  return false;
}

}  // namespace platform
