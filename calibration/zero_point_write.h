#pragma once
// The main model's zero point write: moves the sensor's characteristic line so that it passes
// through the measured zero signal.
#include "device/device_context.h"
#include "platform/clock.h"

namespace calibration {

// Writes the zero signal `x` (mV) with the slope and intercept that go with it. kCalibrationOk,
// kCommunicationFailed, kZeroSignalTooHigh, kNoUsableLine or kCharacteristicInconsistent. A write
// that fails halfway puts the cells' old contents back, so that the sensor keeps a consistent
// characteristic; when that fails too the result is kCharacteristicInconsistent. Update mode is
// left on every path.
int WriteZeroPoint(device::DeviceContext& ctx, platform::Clock& clock, float x);

// The pause after leaving update mode, before the sensor is talked to again.
inline constexpr int kAfterZeroPointWriteMs = 1000;

}  // namespace calibration
