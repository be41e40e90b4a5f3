/*
 * Sends a named cell to the service command of its memory. ReadCell and WriteCell switch on
 * cell.memory and pass bank, address and length through unchanged. The four float helpers first
 * require a four-byte cell. They then convert between float and bytes around ReadCell or
 * WriteCell, either as little-endian IEEE or as the device float form.
 */
#include "device/memory_access.h"

#include "device/device_float.h"
#include "device/result_codes.h"
#include "device/service_commands.h"

namespace device {

Result ReadCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out) {
  switch (cell.memory) {
    case Memory::kParameters:
      return ReadParameters(ctx, cell.address, cell.length, out);
    case Memory::kRegisters:
      return ReadRegisters(ctx, cell.bank, cell.address, cell.length, out);
    case Memory::kFloat:
      return ReadFloatMemory(ctx, cell.address, cell.length, out);
    case Memory::kRuntime:
      return ReadRuntime(ctx, cell.address, cell.length, out);
  }
  // Reached only when cell.memory holds a value outside the four enumerators.
  return kOutOfRange;
}

Result WriteCell(DeviceContext& ctx, const MemoryCell& cell, const uint8_t* data) {
  switch (cell.memory) {
    case Memory::kParameters:
      return WriteParameters(ctx, cell.address, data, cell.length);
    case Memory::kRegisters:
      return WriteRegisters(ctx, cell.bank, cell.address, data, cell.length);
    case Memory::kFloat:
      return WriteFloatMemory(ctx, cell.address, data, cell.length);
    case Memory::kRuntime:
      // Runtime memory has no write command, so it falls through to kOutOfRange.
      break;
  }
  return kOutOfRange;
}

Result ReadFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value) {
  // The length is checked before any exchange, so a wrong cell sends nothing and the four-byte
  // buffer is never overrun.
  if (cell.length != 4) return kOutOfRange;
  uint8_t b[4];
  Result code = ReadCell(ctx, cell, b);
  // value keeps its old content when the read fails.
  if (code == kOk) value = ReadFloatLE(b);
  return code;
}

Result WriteFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value) {
  if (cell.length != 4) return kOutOfRange;
  uint8_t b[4];
  WriteFloatLE(b, value);
  return WriteCell(ctx, cell, b);
}

Result ReadDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float& value) {
  if (cell.length != 4) return kOutOfRange;
  uint8_t b[4];
  Result code = ReadCell(ctx, cell, b);
  if (code == kOk) value = UnpackDeviceFloat(b);
  return code;
}

Result WriteDeviceFloatCell(DeviceContext& ctx, const MemoryCell& cell, float value) {
  if (cell.length != 4) return kOutOfRange;
  const DeviceFloatBytes b = PackDeviceFloat(value);
  return WriteCell(ctx, cell, b.data());
}

}  // namespace device
