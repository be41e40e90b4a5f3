#pragma once
// Reads and writes of named memory cells, so that dialogs address the sensor by cell name and
// never by bare address. Each call picks the command of the cell's memory.
#include <cstdint>

#include "device/device_context.h"
#include "device/memory_map.h"
#include "device/result_codes.h"

namespace device {

// `out` / `data` hold cell.length bytes. Runtime values cannot be written (kOutOfRange).
Result ReadCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out);
Result WriteCell(DeviceContext& ctx, const MemoryCell& cell, const uint8_t* data);

// Four-byte cells in IEEE-754 little-endian form.
Result ReadFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value);
Result WriteFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value);
// Four-byte cells in the device float form.
Result ReadDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value);
Result WriteDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value);

}  // namespace device
