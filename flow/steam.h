#pragma once
// Steam properties after the industrial formulation IAPWS-IF97: the saturation temperature
// (region 4, temperature from pressure) and the specific volume of superheated steam (region 2).
// Evaluated in double precision, the precision the formulation's coefficients and check values
// are given in; the density handed to the flow computation is single precision.

namespace flow {

// Saturation temperature in K at p in MPa; NaN where there is none (p not positive, not a number,
// or above the critical pressure).
double SaturationTemperature(double p_mpa);

// Specific volume of steam in m3/kg at p in MPa and T in K (region 2).
double SteamSpecificVolume(double p_mpa, double t_kelvin);

// Steam is trusted above a temperature 10 K below its saturation temperature: the margin lies
// below saturation, not above. False for pressures without a saturation temperature.
bool SteamConditionFulfilled(double p_mpa, double t_kelvin);

// Process density of steam at pp (bar, absolute) and tp (degrees C), kg/m3.
struct SteamDensityResult {
  bool fulfilled = false;
  float density = 0.0f;
};
SteamDensityResult SteamDensity(float pp_bar, float tp_celsius);

}  // namespace flow
