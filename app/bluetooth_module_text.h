#pragma once
// The rename text the main window sends to the sensor's Bluetooth module (framed by
// device::BuildBluetoothText; the other texts are the device name area's).
#include <string>

namespace app {

// "SET BT NAME LUMEN_" + serial number text + device name + "\r\n".
std::string BluetoothRenameText(const std::string& serial_text, const std::string& name);

}  // namespace app
