#pragma once
// Reads and writes of named memory cells, so that dialogs address the sensor by cell name and
// never by bare address. Each call picks the command of the cell's memory.
#include <cstdint>

#include "device/device_context.h"
#include "device/memory_map.h"

namespace device {

// `out` / `data` hold cell.length bytes. Runtime values cannot be written (kOutOfRange).
int ReadCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out);
int WriteCell(DeviceContext& ctx, const MemoryCell& cell, const uint8_t* data);

// Four-byte cells in IEEE-754 little-endian form.
int ReadFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value);
int WriteFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value);
// Four-byte cells in the device float form.
int ReadDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value);
int WriteDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value);

}  // namespace device
