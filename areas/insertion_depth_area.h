#pragma once
// The insertion depth of a sensor installed off the pipe's centre, as a settings area: its read
// and its write as a step list.
#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"

namespace areas {

// The model whose installation may be off the centre (the flow settings' non-center
// installation).
bool HasInsertionDepth(int device_type);

device::Result ReadInsertionDepthArea(device::DeviceContext& ctx, float& depth_mm);

// Update mode, the depth.
StepList InsertionDepthSteps(device::DeviceContext& ctx, float depth_mm);

}  // namespace areas
