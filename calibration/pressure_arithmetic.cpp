/*
 * Converts pressure readings to hPa, checks the entered ambient pressure against its range and
 * derives the new sensor offset in bar, all without state.
 */
#include "calibration/pressure_arithmetic.h"

namespace calibration {

namespace {
constexpr float kHpaPerBar = 1000.0f;
constexpr float kPsiPerBar = 14.5f;
}  // namespace

float PressureToHpa(float value, int unit) {
  float bar = value;
  switch (unit) {
    case kUnitKilopascal:
      bar = value / 100.0f;
      break;
    case kUnitMegapascal:
      bar = value * 10.0f;
      break;
    case kUnitPsi:
      bar = value / kPsiPerBar;
      break;
    default:
      break;
  }
  return bar * kHpaPerBar;
}

bool AmbientPressureAccepted(double hpa) {
  return hpa >= kAmbientMinHpa && hpa <= kAmbientMaxHpa;
}

// Example: mean 1013 hPa, offset 0.2 bar, ambient 1000 hPa gives 1.013 + 0.2 - 1.0 = 0.213 bar.
float NewPressureOffset(float mean_hpa, float current_offset_bar, float ambient_hpa) {
  // The reported pressure already has the current offset taken off.
  return mean_hpa / kHpaPerBar + current_offset_bar - ambient_hpa / kHpaPerBar;
}

}  // namespace calibration
