#pragma once
// Densities of the flow computation: ideal gas, humid air, and the water vapour in it.
// Single precision, as the sensor's values are.

namespace flow {

inline constexpr float kCelsiusToKelvin = 273.15f;
inline constexpr float kHumidAirDensityConstant = 348.43f;  // kg K / (m3 bar)
inline constexpr float kWaterVapourTerm = 0.3779f;

// Saturation vapour pressure over water (t > 0) or ice (t <= 0), Magnus formula; t in degrees C,
// result in kPa. At and below the ice formula's pole (-272.62 C) there is no vapour: 0.
float SaturationVapourPressure(float t_celsius);

// Partial vapour pressure in bar at relative humidity `rh` (a fraction).
float PartialVapourPressure(float t_celsius, float rh);

// Humid air at total pressure p (bar, absolute), t and rh: kg/m3.
float HumidAirDensity(float p_bar, float t_celsius, float rh);

// Ideal gas: p in bar absolute, t in degrees C, R in J/(kg K): kg/m3.
float IdealGasDensity(float p_bar, float t_celsius, float gas_constant);

// Ideal gas at the reference conditions: p in hPa, T in K.
float ReferenceDensity(float p_ref_hpa, float t_ref_kelvin, float gas_constant);

}  // namespace flow
