#include "flow/gas_density.h"

#include <cmath>

namespace flow {

float SaturationVapourPressure(float t) {
  // Over water.
  if (t > 0.0f) return 6.112f * std::exp(17.62f * t / (243.12f + t)) / 10.0f;
  // Over ice; below the pole the quotient changes sign and the formula would explode.
  constexpr float kIcePole = -272.62f;
  if (t <= kIcePole) return 0.0f;
  return 6.112f * std::exp(22.46f * t / (272.62f + t)) / 10.0f;
}

float PartialVapourPressure(float t, float rh) {
  return SaturationVapourPressure(t) * rh / 100.0f;
}

float HumidAirDensity(float p, float t, float rh) {
  const float w = PartialVapourPressure(t, rh);
  return (p - kWaterVapourTerm * w) * kHumidAirDensityConstant / (t + kCelsiusToKelvin);
}

float IdealGasDensity(float p, float t, float r) {
  return p * 100000.0f / (t + kCelsiusToKelvin) / r;
}

float ReferenceDensity(float p_ref, float t_ref, float r) {
  return p_ref * 100.0f / t_ref / r;
}

}  // namespace flow
