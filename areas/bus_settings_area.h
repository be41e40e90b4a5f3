#pragma once
// The option module's bus settings as a settings area: the HART module's preambles and polling
// address or the Modbus module's block, as the communication settings dialog reads and writes
// them on each channel (service kit, Modbus, Bluetooth; on the HART channel the module is reached
// through the line itself, which moves to the new polling address). The M-Bus block is an area of
// its own (areas/mbus_area).
#include <cstdint>
#include <functional>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "outputs/settings/bus_blocks.h"
#include "transport/transport.h"

namespace areas {

using outputs::BusSettingsRecord;
using outputs::ModbusSettings;

// Whether the area (with the M-Bus block for an M-Bus module) can be read and written on
// `channel` for a sensor with `option`.
bool HasBusSettings(uint16_t option, transport::CommMode channel);

// Whether the second model's short Modbus block is the one read and written on `channel`.
bool UsesShortModbusBlock(int device_type, transport::CommMode channel);

// The Modbus module's settings as the dialog reads them on `channel`. `raw`, when given, gets the
// bytes read.
device::Result ReadModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                ModbusSettings& s, outputs::Block* raw = nullptr,
                                bool* short_block = nullptr);

// A whole read of the area on `channel` (service kit, Modbus or Bluetooth): 0 or the first
// failure's code; device::kNotForDeviceType when the sensor has no such module. On Bluetooth a
// heartbeat goes first, and the Modbus module's slave information is read after its block.
device::Result ReadBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                               uint16_t option, BusSettingsRecord& record);

// On the HART channel: the module's identity through the line at `polling_address`.
device::Result ReadHartIdentityOnLine(device::DeviceContext& ctx, uint8_t polling_address,
                                      uint8_t identity[outputs::kHartIdentitySize]);

// The write of `record` (its option's module) on `channel` (service kit, Modbus or Bluetooth) as
// steps. `record` must outlive the run.
//  HART module: on the service-kit and Modbus channels polling address and preambles inside
//  update mode, every step tried; on Bluetooth the connection check, update mode, preambles and
//  polling address stopping at a failure, leaving update mode, the module's restart and a
//  connection check.
//  Modbus module: the structured model takes the block as it is; the service models inside update
//  mode (the second model's short block on the service-kit and Modbus channels; on Bluetooth the
//  module's restart and a connection check after it).
StepList BusSettingsSteps(device::DeviceContext& ctx, transport::CommMode channel,
                          const BusSettingsRecord& record);

// The HART module's write through the HART channel's line: update mode, preambles and polling
// address, stopping at a failure; once the sensor has taken the address (`on_new_address` is told
// it) leaving update mode and, after the module's restart, its answer at the new address, where
// the line then stays. `record` must outlive the run.
StepList HartLineSteps(device::DeviceContext& ctx, const BusSettingsRecord& record,
                       std::function<void(uint8_t)> on_new_address);
// The names of HartLineSteps' first and last steps, for the messages of their failures.
inline constexpr char kHartLineUpdateMode[] = "update mode";
inline constexpr char kHartLineAnswer[] = "answer at the new address";

// Runs BusSettingsSteps (or the M-Bus block's write for an M-Bus module).
device::WriteReport WriteBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                                     const BusSettingsRecord& record, const RunHooks& hooks = {});

// The bus settings as read in `record`, written with the sensor's address on the bus changed to
// `address` (the Modbus module's slave address, or the HART module's polling address): the
// re-addressing of a sensor on a line.
device::WriteReport WriteBusAddress(device::DeviceContext& ctx, transport::CommMode channel,
                                    BusSettingsRecord record, uint8_t address,
                                    const RunHooks& hooks = {});

}  // namespace areas
