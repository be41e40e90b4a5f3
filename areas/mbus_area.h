#pragma once
// The M-Bus module's settings block as a settings area: whether the sensor has it, the M-Bus
// settings dialog's read of the block and its write as named steps (on the service kit, the only
// channel that dialog opens on).
#include <cstdint>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "outputs/settings/bus_blocks.h"
#include "transport/transport.h"

namespace areas {

// The name of the step that writes the block.
inline constexpr char kMBusBlockStep[] = "M-Bus settings";

// Whether a sensor with `option` has the block, and it can be reached on `channel`.
bool HasMBusBlock(uint16_t option, transport::CommMode channel);

// The block, read inside update mode (the structured model has none to enter). With
// `leave_update_mode` false the sensor stays in update mode (the dialog keeps it there while it
// is open).
device::Result ReadMBusArea(device::DeviceContext& ctx, outputs::Block& block,
                            bool leave_update_mode = true);

// Update mode, the block, and on the service models leaving update mode and the wait while the
// module restarts with its new settings. Stops at the first failure (update mode is left).
// `block` must outlive the run.
StepList MBusBlockSteps(device::DeviceContext& ctx, const outputs::Block& block);

// Runs MBusBlockSteps.
device::WriteReport WriteMBusArea(device::DeviceContext& ctx, const outputs::Block& block,
                                  const RunHooks& hooks = {});

}  // namespace areas
