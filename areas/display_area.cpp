/*
 * Reads and writes the main model's display flags and contrast. The read readies the line, then
 * reads both values and stops at the first failure. The write is a step list that goes on after
 * failures and ends with leaving update mode and a pause. WriteDisplayArea runs it and returns
 * only its report.
 */
#include "areas/display_area.h"

#include "device/measured_values.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "transport/transport.h"

namespace areas {

namespace {
// The pause after leaving update mode runs whatever the earlier steps returned.
constexpr uint32_t kAfterWriteMs = 1200;
}  // namespace

bool HasDisplay(int device_type) {
  return device_type == device::kDeviceTypeMain;
}

device::Result ReadDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                               DisplayRecord& record) {
  device::Result rc = device::ReadyLineForReads(ctx, channel);
  if (rc == device::kOk) rc = device::ReadDisplaySettings(ctx, record.flags, record.contrast);
  return rc;
}

StepList DisplaySteps(device::DeviceContext& ctx, const DisplayRecord& record) {
  StepList list;
  list.area = "display";
  list.after_failure = AfterFailure::kGoOn;
  // record is captured by reference, so it must outlive the run.
  list.steps.push_back(Step::Send("display settings", [&ctx, &record] {
    return device::WriteDisplaySettings(ctx, record.flags, record.contrast);
  }));
  list.steps.push_back(
      Step::Send("display unit", [&ctx] { return device::RefreshOutputUnits(ctx); }));
  list.steps.push_back(Step::Leave("leaving update mode"));
  list.steps.push_back(Step::Pause(kAfterWriteMs));
  return list;
}

device::WriteReport WriteDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                                     const DisplayRecord& record, const RunHooks& hooks) {
  return RunSteps(ctx, channel, DisplaySteps(ctx, record), hooks).report;
}

}  // namespace areas
