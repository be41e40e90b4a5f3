#pragma once
// The fixed characteristic of the main model's sensing element, from signal (mV) to its primary
// quantity, its inverse, and the line through the measured zero signal that the zero point
// calibration writes. Pure arithmetic in single precision, as the sensor computes it.
#include "calibration/calibration_codes.h"

namespace calibration {

// Signals below this give 0; from kSignalMax on the curve is flat.
inline constexpr float kSignalMin = 207.0f;
inline constexpr float kSignalMax = 950.0f;
inline constexpr float kCharacteristicMax = 261.12f;

float Characteristic(float signal_mv);
// The signal whose characteristic is `value`, found by a damped search over
// [kSignalMin, kSignalMax].
float InverseCharacteristic(float value);

// The line s -> slope * s + intercept that takes the zero signal `x` to P^-1(v0) and the upper
// signal `u1` to P^-1(v1). `code` is kCalibrationOk, kZeroSignalTooHigh (u1 - x not above 0) or
// kNoUsableLine.
struct ZeroPointLine {
  CalibrationResult code = kCalibrationOk;
  float slope = 0.0f;
  float intercept = 0.0f;
};
ZeroPointLine FitZeroPointLine(float x, float u1, float v0, float v1);

}  // namespace calibration
