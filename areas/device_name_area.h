#pragma once
// The sensor's device name as a settings area. The name is read with the device information at
// connect; its write renames the service models' Bluetooth module first (its set mode, the new
// name with the serial number, set mode again to store it, a reset), then writes the name's
// 16 bytes inside update mode. The structured model takes the name in one command.
#include <array>
#include <cstdint>
#include <string>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/device_name.h"

namespace areas {

// The texts sent to the Bluetooth module (framed by device::BuildBluetoothText).
inline constexpr char kModuleSet[] = "SET\r\n";
inline constexpr char kModuleReset[] = "RESET\r\n";

struct DeviceNameWrite {
  std::array<uint8_t, device::kDeviceNameSize> field{};  // zero-padded, in the sensor's code page
  std::string module_rename;  // the module's rename text (service models)
};

// True when the module's text frame can carry `module_rename` (on the structured model always).
bool ModuleCanCarry(const std::string& module_rename);

// The write as steps: "Bluetooth module set mode", "Bluetooth module name", "Bluetooth module set
// mode", "Bluetooth module reset", "device name", "update mode" on the service models (stopping at
// the first failure; update mode is left once the name's write was tried), "device name" alone on
// the structured model. `w` must outlive the run.
StepList DeviceNameSteps(device::DeviceContext& ctx, const DeviceNameWrite& w);

}  // namespace areas
