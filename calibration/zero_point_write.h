#pragma once
// The main model's zero point write: moves the sensor's characteristic line so that it passes
// through the measured zero signal.
#include "calibration/calibration_codes.h"
#include "device/device_context.h"
#include "device/write_report.h"
#include "history/journal_target.h"
#include "platform/clock.h"

namespace calibration {

// Writes the zero signal `x` (mV) with the slope and intercept that go with it. kCalibrationOk,
// kCommunicationFailed, kZeroSignalTooHigh, kNoUsableLine or kCharacteristicInconsistent. A write
// that fails halfway puts the cells' old contents back, so that the sensor keeps a consistent
// characteristic; when that fails too the result is kCharacteristicInconsistent. Update mode is
// left on every path. Once the stored characteristic is read, the write is journaled in `journal`
// (area "zero_flow": the cells before, the values to be written, the outcome).
// `report`, when given, receives what was and was not written.
CalibrationResult WriteZeroPoint(device::DeviceContext& ctx, platform::Clock& clock, float x,
                                 const history::JournalTarget& journal = {},
                                 device::WriteReport* report = nullptr);

// The pause after leaving update mode, before the sensor is talked to again.
inline constexpr int kAfterZeroPointWriteMs = 1000;

}  // namespace calibration
