#pragma once
// The texts the main window sends to the sensor's Bluetooth module (framed by
// device::BuildBluetoothText).
#include <string>

namespace app {

inline constexpr char kModuleSet[] = "SET\r\n";
inline constexpr char kModuleReset[] = "RESET\r\n";

// "SET BT NAME LUMEN_" + serial number text + device name + "\r\n".
std::string BluetoothRenameText(const std::string& serial_text, const std::string& name);

}  // namespace app
