/*
 * Builds the rename text sent to the sensor's Bluetooth module.
 */
#include "app/bluetooth_module_text.h"

namespace app {

std::string BluetoothRenameText(const std::string& serial_text, const std::string& name) {
  return "SET BT NAME LUMEN_" + serial_text + name + "\r\n";
}

}  // namespace app
