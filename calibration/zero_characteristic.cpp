/*
 * Evaluates the element's fifth-degree polynomial, inverts it by a damped search that calls it
 * repeatedly, and fits the zero-point line from the inverses of two characteristic values.
 */
#include "calibration/zero_characteristic.h"

#include <cmath>

#include "calibration/calibration_codes.h"

namespace calibration {

namespace {

// Coefficients c0 to c5 of the element's polynomial.
constexpr float kCoefficients[] = {-14.947f,  0.23407f,    -0.0014174f,
                                   4.033e-6f, -5.2518e-9f, 2.7821e-12f};
constexpr float kValueFloor = 0.001f;
constexpr float kTolerance = 0.01f;
constexpr float kDamping = 0.95f;
constexpr int kMaxSteps = 400;

}  // namespace

float Characteristic(float signal_mv) {
  if (signal_mv < kSignalMin) return 0.0f;
  if (signal_mv >= kSignalMax) return kCharacteristicMax;
  float p = kCoefficients[5];
  // Horner's rule, from c5 down to c0.
  for (int i = 4; i >= 0; --i) p = p * signal_mv + kCoefficients[i];
  return p;
}

float InverseCharacteristic(float value) {
  if (value < kValueFloor) return kSignalMin;
  if (value > kCharacteristicMax) return kSignalMax;
  // Starts mid-range: step (950 − 207) / 2 = 371.5, so s = 578.5.
  float step = (kSignalMax - kSignalMin) * 0.5f;
  float s = kSignalMin + step;
  for (int i = 0; i < kMaxSteps; ++i) {
    const float d = Characteristic(s) - value;
    if (std::fabs(d) < kTolerance) break;
    step *= kDamping;
    // Each step shrinks by 5% and moves toward the value. After 400 steps the last s is returned,
    // even if it is not within 0.01.
    s = d < 0.0f ? s + step : s - step;
  }
  return s;
}

ZeroPointLine FitZeroPointLine(float x, float u1, float v0, float v1) {
  ZeroPointLine line;
  // Also refuses NaNs: a damaged cell must not turn into a calibration.
  if (!(u1 - x > 0.0f)) {
    line.code = kZeroSignalTooHigh;
    return line;
  }
  if (!std::isfinite(v0) || !std::isfinite(v1)) {
    line.code = kNoUsableLine;
    return line;
  }
  const float s0 = InverseCharacteristic(v0);
  const float s1 = InverseCharacteristic(v1);
  // The two points (x, s0) and (u1, s1) fix the line.
  line.slope = (s1 - s0) / (u1 - x);
  line.intercept = s1 - line.slope * u1;
  if (!std::isfinite(line.slope) || !std::isfinite(line.intercept)) line.code = kNoUsableLine;
  return line;
}

}  // namespace calibration
