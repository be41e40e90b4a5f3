#pragma once
// The text frames that reach the sensor's Bluetooth module: 0x49 0x05 0x00 0x00, the text length,
// the text, and the Checksum8 of everything before it.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline constexpr char kModuleSet[] = "SET\r\n";
inline constexpr char kModuleReset[] = "RESET\r\n";

std::vector<uint8_t> BluetoothModuleFrame(const std::string& text);
// "SET BT NAME LUMEN_" + serial number text + device name + "\r\n".
std::string BluetoothRenameText(const std::string& serial_text, const std::string& name);

}  // namespace app
