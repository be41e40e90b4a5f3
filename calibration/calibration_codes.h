#pragma once
// Result codes of the calibration operations; the dialogs turn them into their messages. They turn
// into neither a number nor another layer's code by themselves.
#include <cstdint>

namespace calibration {

enum class [[nodiscard]] CalibrationResult : int32_t{
    kCalibrationOk = 0,
    // An exchange with the sensor failed; the failing command's own code is not passed on.
    kCommunicationFailed = 1,
    // The measured zero signal is not below the sensor's upper signal U1.
    kZeroSignalTooHigh = 2,
    // The sensor's characteristic points give no finite line through the zero signal.
    kNoUsableLine = 3,
    // The measurement ended without a single valid sample.
    kNoSamples = 4,
    // A write failed halfway and putting the old cells back failed as well: the sensor may hold a
    // zero signal, slope and intercept that do not belong together.
    kCharacteristicInconsistent = 5,
};
using enum CalibrationResult;

constexpr int32_t Code(CalibrationResult r) {
  return static_cast<int32_t>(r);
}

}  // namespace calibration
