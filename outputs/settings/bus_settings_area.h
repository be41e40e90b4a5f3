#pragma once
// The option module's bus settings as a settings area: the HART module's preambles and polling
// address, or the Modbus module's block, with the communication settings dialog's reads and
// writes on the service-kit, Modbus and Bluetooth channels (on the HART channel the dialog talks
// to the module through the line itself and moves the line to the new address; that stays with
// the dialog); or the M-Bus module's block with the M-Bus settings dialog's read and write, on the
// service kit, the only channel that dialog opens on.
#include <array>
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "outputs/settings/bus_blocks.h"
#include "transport/transport.h"

namespace outputs {

struct BusSettingsRecord {
  uint16_t option = 0;  // device::kOptionHart, device::kOptionModbus or an M-Bus module
  // HART module: the identity as read (its byte 3 is the number of preambles) and the polling
  // address.
  std::array<uint8_t, kHartIdentitySize> hart_identity{};
  uint8_t polling_address = 0;
  // Modbus module: the block as read (the second model's short block on the service-kit and
  // Modbus channels: its first 7 bytes) and what it says.
  Block modbus_block{};
  bool short_block = false;
  ModbusSettings modbus;
  // M-Bus module: the block as read.
  Block mbus_block{};
};

// Whether `option` is an M-Bus module (with or without the pivoting analog output).
bool IsMBusModule(uint16_t option);

// Whether the area can be read and written on `channel` for a sensor with `option`.
bool HasBusSettings(uint16_t option, transport::CommMode channel);

// The Modbus module's settings as the dialog reads them on `channel` (the second model keeps a
// short block on the service-kit and Modbus channels). `raw`, when given, gets the bytes read.
device::Result ReadModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                ModbusSettings& s, Block* raw = nullptr,
                                bool* short_block = nullptr);

// A whole read of the area on `channel` (service kit, Modbus or Bluetooth): 0 or the first
// failure's code; device::kNotForDeviceType when the sensor has no such module.
device::Result ReadBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                               uint16_t option, BusSettingsRecord& record);

// The HART module's write: on the service-kit and Modbus channels update mode, polling address,
// preambles and leaving update mode, every step tried; on Bluetooth a heartbeat, update mode,
// preambles, polling address (stopping at a failure), leaving update mode and a heartbeat after the
// module has restarted.
device::WriteReport WriteHartModule(device::DeviceContext& ctx, transport::CommMode channel,
                                    uint8_t polling, uint8_t preambles);
// The Modbus module's write: the structured model takes the block as it is; the service models
// inside update mode (the second model's short block on the service-kit and Modbus channels).
device::WriteReport WriteModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                      const ModbusSettings& s);
// The record of a Modbus write of `s` on `channel`: the block exactly as WriteModbusModule sends
// it (the second model's short block on the service-kit and Modbus channels).
BusSettingsRecord ModbusWriteRecord(int device_type, transport::CommMode channel,
                                    const ModbusSettings& s);

// The M-Bus module's block, read inside update mode (the structured model has none to enter),
// which is left again.
device::Result ReadMBusModule(device::DeviceContext& ctx, Block& block);
// The M-Bus module's write: update mode, the block, leaving update mode and the wait while the
// module restarts with its new settings (service models). Stops at the first failure and leaves
// update mode.
device::WriteReport WriteMBusModule(device::DeviceContext& ctx, const Block& block);

// The area's write by its module.
device::WriteReport WriteBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                                     const BusSettingsRecord& record);

}  // namespace outputs
