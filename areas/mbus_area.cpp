/*
 * Reads and writes the M-Bus module's settings block. The read enters update mode itself and
 * leaves it only on request. The write is a step list that WriteMBusArea runs on the service kit
 * channel.
 */
#include "areas/mbus_area.h"

#include "device/service_commands.h"
#include "device/shared_operations.h"

namespace areas {

namespace {
// The M-Bus module restarts with its new settings when update mode ends.
constexpr uint32_t kAfterMBusWriteMs = 3000;
}  // namespace

bool HasMBusBlock(uint16_t option, transport::CommMode channel) {
  return outputs::IsMBusModule(option) && channel == transport::kModeServiceKit;
}

device::Result ReadMBusArea(device::DeviceContext& ctx, outputs::Block& block,
                            bool leave_update_mode) {
  device::Result rc = device::EnterUpdateModeExceptStructured(ctx);
  if (rc == device::kOk) rc = device::ReadMBusBlock(ctx, block.data());
  // Update mode is left whenever asked, even when entering or reading failed, so the sensor is not
  // kept there after an error.
  if (leave_update_mode) (void)device::LeaveUpdateMode(ctx);
  return rc;
}

StepList MBusBlockSteps(device::DeviceContext& ctx, const outputs::Block& block) {
  StepList list;
  list.area = "M-Bus settings";
  list.steps.push_back(Step::Send(
      kMBusBlockStep, [&ctx, &block] { return device::WriteMBusBlock(ctx, block.data()); }));
  // On the structured model the list holds only the block's send. Elsewhere the restart pause
  // follows the leave step only when no earlier step failed.
  if (ctx.device_type != device::kDeviceTypeStructured) {
    list.steps.push_back(Step::Leave("leaving update mode"));
    list.steps.push_back(Step::Pause(kAfterMBusWriteMs).OnlyAfterSuccess());
  }
  return list;
}

device::WriteReport WriteMBusArea(device::DeviceContext& ctx, const outputs::Block& block,
                                  const RunHooks& hooks) {
  return RunSteps(ctx, transport::kModeServiceKit, MBusBlockSteps(ctx, block), hooks).report;
}

}  // namespace areas
