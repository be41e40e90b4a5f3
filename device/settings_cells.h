#pragma once
// A settings area as the sensor holds it: named cells with their bytes exactly as read, and how
// to read each as a value. Settings files keep both the value (for people) and the bytes (so that
// a restore writes back bit for bit what was read).
#include <cstdint>
#include <string>
#include <vector>

namespace device {

enum class CellKind {
  kByte,         // an unsigned number
  kFlags,        // a bit field, shown in hexadecimal
  kU16,          // little-endian
  kU32,          // little-endian
  kFloat,        // IEEE single, little-endian
  kFloatBE,      // IEEE single, most significant byte first
  kDeviceFloat,  // the sensor's own float format
  kText,         // zero-padded characters
  kBytes,        // a block shown only as bytes
};

struct SettingsCell {
  std::string name;  // snake_case, with the unit where it has one: "reference_pressure_hPa"
  CellKind kind = CellKind::kBytes;
  std::vector<uint8_t> bytes;
};

using SettingsCells = std::vector<SettingsCell>;

// The cell of that name, or nullptr.
inline const SettingsCell* FindCell(const SettingsCells& cells, const std::string& name) {
  for (const SettingsCell& c : cells)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace device
