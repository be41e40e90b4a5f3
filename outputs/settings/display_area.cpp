/*
 * Reads and writes the main model's display flags and contrast: a read readies the line for the
 * channel and then asks for both values, and a write runs its steps in a fixed order inside update
 * mode, recording each one without stopping at a failure.
 */
#include "outputs/settings/display_area.h"

#include "device/measured_values.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "transport/transport.h"

namespace outputs {

namespace {
// Slept after every write, whatever the steps returned.
constexpr uint32_t kAfterWriteMs = 1200;
}  // namespace

bool HasDisplay(int device_type) {
  // Every other device type gets false.
  return device_type == device::kDeviceTypeMain;
}

device::Result ReadDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                               DisplayRecord& record) {
  device::Result rc = device::ReadyLineForReads(ctx, channel);
  // The display is read only once the line is ready; the first failing code is returned.
  if (rc == device::kOk) rc = device::ReadDisplaySettings(ctx, record.flags, record.contrast);
  return rc;
}

device::WriteReport WriteDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                                     const DisplayRecord& record) {
  device::WriteReport report;
  if (channel == transport::kModeBluetooth)
    report.Tried("connection check", device::SendHeartbeat(ctx));
  report.Tried("update mode", device::EnterUpdateMode(ctx));
  report.Tried("display settings",
               device::WriteDisplaySettings(ctx, record.flags, record.contrast));
  report.Tried("display unit", device::RefreshOutputUnits(ctx));
  report.Tried("leaving update mode", device::LeaveUpdateMode(ctx));
  ctx.transport.clock.SleepMs(kAfterWriteMs);
  return report;
}

}  // namespace outputs
