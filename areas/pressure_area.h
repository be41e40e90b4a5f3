#pragma once
// The second model's pressure calibration as a settings area: the ambient pressure and the
// pressure offset the sensor keeps, read into a record, and the two writes (a new offset with the
// ambient pressure it was worked out for, or the offset removed) as step lists.
#include <array>
#include <cstdint>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"

namespace areas {

// The models whose pressure the program calibrates.
bool HasPressureCalibration(int device_type);

struct PressureRecord {
  float ambient_bar = 0.0f;
  bool ambient_read = false;
  std::array<uint8_t, 4> offset_cell{};  // as stored; an erased cell starts with 0xFF
  bool offset_read = false;
  // The stored offset in bar (0 for an erased cell).
  float OffsetBar() const;
};

// Both cells are read whatever the first gave; 0, or the first failing read's code.
device::Result ReadPressureArea(device::DeviceContext& ctx, PressureRecord& record);

// Update mode, the ambient pressure, the offset; stops at the first failure.
StepList PressureCalibrationSteps(device::DeviceContext& ctx, float ambient_bar, float offset_bar);
// Update mode, the offset set to 0.
StepList PressureOffsetRemovalSteps(device::DeviceContext& ctx);

}  // namespace areas
