/*
 * Reads and writes the insertion depth: the read takes a float from the sensor, and the write is a
 * two-step list for RunSteps with no connection check.
 */
#include "areas/insertion_depth_area.h"

#include "device/service_commands.h"
#include "device/shared_operations.h"

namespace areas {

bool HasInsertionDepth(int device_type) {
  return device_type == device::kDeviceTypeSecond;
}

device::Result ReadInsertionDepthArea(device::DeviceContext& ctx, float& depth_mm) {
  device::TakeInUntilQuiet(ctx);
  return device::ReadInsertionDepth(ctx, depth_mm);
}

StepList InsertionDepthSteps(device::DeviceContext& ctx, float depth_mm) {
  StepList list;
  list.area = "insertion depth";
  // The dialog's sequence has no connection check of its own.
  list.connection_check = false;
  // The depth is captured by value, so the caller's variable may change once the list is built;
  // `ctx` is captured by reference and must outlive the run.
  list.steps = {
      Step::Send("insertion depth",
                 [&ctx, depth_mm] { return device::WriteInsertionDepth(ctx, depth_mm); }),
      Step::Leave("update mode"),
  };
  return list;
}

}  // namespace areas
