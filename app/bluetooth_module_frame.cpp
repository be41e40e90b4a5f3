/*
 * Builds the framed byte messages for the sensor's Bluetooth module, and the text that renames the
 * module.
 */
#include "app/bluetooth_module_frame.h"

#include "device/checksum.h"

namespace app {

std::vector<uint8_t> BluetoothModuleFrame(const std::string& text) {
  std::vector<uint8_t> frame = {0x49, 0x05, 0x00, 0x00, static_cast<uint8_t>(text.size())};
  frame.insert(frame.end(), text.begin(), text.end());
  // The checksum covers the five header bytes and the text together, so it can only be appended
  // once the rest of the frame is complete.
  frame.push_back(device::Checksum8(frame.data(), static_cast<int>(frame.size())));
  return frame;
}

std::string BluetoothRenameText(const std::string& serial_text, const std::string& name) {
  return "SET BT NAME LUMEN_" + serial_text + name + "\r\n";
}

}  // namespace app
