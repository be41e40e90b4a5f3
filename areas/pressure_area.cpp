/*
 * Reads and writes the pressure calibration. The read fills a PressureRecord with a read flag per
 * cell. The writes are step lists without a connection check, which RunSteps runs inside update
 * mode and stops at the first failure.
 */
#include "areas/pressure_area.h"

#include <algorithm>

#include "device/device_float.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"

namespace areas {

namespace {
constexpr uint8_t kErasedByte = 0xFF;

StepList PressureList() {
  StepList list;
  list.area = "pressure calibration";
  // The calibration's sequence has no connection check of its own.
  list.connection_check = false;
  return list;
}
}  // namespace

bool HasPressureCalibration(int device_type) {
  return device_type == device::kDeviceTypeSecond;
}

float PressureRecord::OffsetBar() const {
  // A first byte of 0xFF marks an erased cell, taken as 0 bar; otherwise the four stored bytes are
  // decoded as a little-endian float.
  return offset_cell[0] == kErasedByte ? 0.0f : device::ReadFloatLE(offset_cell.data());
}

device::Result ReadPressureArea(device::DeviceContext& ctx, PressureRecord& record) {
  device::TakeInUntilQuiet(ctx);
  float ambient = 0.0f;
  const device::Result ambient_rc =
      device::ReadFloatCell(ctx, device::reg::kAmbientPressure, ambient);
  record.ambient_read = ambient_rc == device::kOk;
  // On a failed read the field keeps whatever it held before; only the flag tells whether the
  // value is fresh.
  if (record.ambient_read) record.ambient_bar = ambient;
  uint8_t offset[4] = {};
  const device::Result offset_rc = device::ReadCell(ctx, device::reg::kPressureOffset, offset);
  record.offset_read = offset_rc == device::kOk;
  if (record.offset_read) std::copy(offset, offset + 4, record.offset_cell.begin());
  // If both reads fail, the ambient read's code is returned; 0 comes back only when both reads
  // succeeded.
  return ambient_rc != device::kOk ? ambient_rc : offset_rc;
}

StepList PressureCalibrationSteps(device::DeviceContext& ctx, float ambient_bar, float offset_bar) {
  StepList list = PressureList();
  list.steps = {
      Step::Send("ambient pressure",
                 [&ctx, ambient_bar] { return device::WriteAmbientPressure(ctx, ambient_bar); }),
      Step::Send("pressure offset",
                 [&ctx, offset_bar] { return device::WritePressureOffset(ctx, offset_bar); }),
      Step::Leave("update mode"),
  };
  return list;
}

StepList PressureOffsetRemovalSteps(device::DeviceContext& ctx) {
  StepList list = PressureList();
  // Removal writes 0 bar as the offset and sends nothing for the ambient pressure.
  list.steps = {
      Step::Send("pressure offset", [&ctx] { return device::WritePressureOffset(ctx, 0.0f); }),
      Step::Leave("update mode"),
  };
  return list;
}

}  // namespace areas
