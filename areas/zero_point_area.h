#pragma once
// The main model's zero point as a settings area: the stored characteristic (zero signal U0, upper
// signal U1, slope and intercept in the parameter memory, the characteristic's values V0 and V1
// in the float memory) and the write that moves the line through a measured zero signal. The
// characteristic is read inside update mode, just before the write, so that the line is fitted to
// what the sensor holds at that moment.
#include <array>
#include <cstdint>
#include <functional>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"

namespace areas {

struct ZeroPointCells {
  std::array<uint8_t, 4> u0{}, u1{}, slope{}, intercept{};
  float v0 = 0.0f, v1 = 0.0f;
};

// Only the main model keeps its characteristic where the program writes it; the others take their
// zero point themselves (device::StartZeroCalibration).
bool HasZeroPointCharacteristic(int device_type);

struct ZeroPointWrite {
  float zero_signal_mv = 0.0f;
  // The slope and intercept that go with the zero signal on the characteristic read; false ends
  // the write before a cell is written (the sensor's line is kept).
  std::function<bool(const ZeroPointCells& read, float& slope, float& intercept)> fit;
  // Called once the line is fitted, before the first cell is written (the history's entry).
  std::function<void(const ZeroPointCells& read, float slope, float intercept)> before_first_write;

  // Filled by the run.
  ZeroPointCells read;
  bool read_ok = false;
  bool fitted = false;
  float slope = 0.0f, intercept = 0.0f;
  // A write failed: the cells it and those before it changed were put back (or not).
  int failed_write = 0;  // 1-based, 0 = none
  device::Result failed_code = device::kOk;
  bool put_back = true;
};

// Update mode, the characteristic's read, the fit, the three cells (zero signal, slope,
// intercept) and, after a failed one, the cells already written put back as they were. Stops at
// the first failure. `w` must outlive the run.
StepList ZeroPointSteps(device::DeviceContext& ctx, ZeroPointWrite& w);

// The other models take the zero point themselves: one command, no update mode (the dialog checks
// the Bluetooth link before it asks whether to calibrate).
StepList SensorZeroCalibrationSteps(device::DeviceContext& ctx);

}  // namespace areas
