#pragma once
// The arithmetic of the zero pressure calibration: units, the accepted ambient pressure and the
// new offset. All pure.

namespace calibration {

// Unit catalogue codes the sensor may report its pressure in; any other code means bar.
inline constexpr int kUnitKilopascal = 35;
inline constexpr int kUnitMegapascal = 36;
inline constexpr int kUnitPsi = 39;

inline constexpr double kAmbientMinHpa = 600.0;
inline constexpr double kAmbientMaxHpa = 1100.0;

// A pressure reading in its reported unit, in hPa.
float PressureToHpa(float value, int unit);
bool AmbientPressureAccepted(double hpa);
// The offset (bar) that makes a sensor whose readings average `mean_hpa` with `current_offset_bar`
// applied read `ambient_hpa` instead.
float NewPressureOffset(float mean_hpa, float current_offset_bar, float ambient_hpa);

}  // namespace calibration
