/*
 * Converts one sensor velocity into standard, actual, dry and free air delivery flows, plus their
 * matching velocities. It first builds a velocity factor k from the calibration and reference
 * conditions. On every model but the second, k also takes a gas table entry chosen by drop-down
 * position. The other forms rescale the standard flow by process or inlet temperature, pressure
 * and vapour pressure. For mass units they are then multiplied by the densities the caller passes.
 */
#include "flow/flow_at_velocity.h"

#include <cmath>

#include "device/device_type.h"
#include "flow/gas_density.h"
#include "units/unit_catalogue.h"

namespace flow {

// Indexed by gas drop-down position; the main model reads this table, and every model that is
// neither main nor second reads the next one.
const std::array<float, kGasCorrectionCount> kGasCorrectionMainModel = {
    1.0f, 1.0f, 1.308f, 0.659f, 1.0f, 1.0f, 1.22f, 0.34f, 0.34f, 0.9385f, 0.6979f, 1.0f, 1.0f, 1.0f,
};
const std::array<float, kGasCorrectionCount> kGasCorrectionOtherModels = {
    1.0f,   1.0f,   1.275f,  0.659f,  1.0f, 1.0f, 1.299f,
    0.285f, 0.285f, 0.9385f, 0.6979f, 1.0f, 1.0f, 1.0f,
};

float PipeAreaFromDiameter(float d) {
  return d * d * kPi * 0.25f;
}

float PipeDiameterFromArea(float area) {
  // A negative area read from a sensor gives no pipe rather than a NaN diameter.
  if (!(area > 0.0f)) return 0.0f;
  return std::sqrt(area * 4.0f / kPi);
}

bool IsMassFlowUnit(int code) {
  return code == unit::kKilogramPerSecond || code == unit::kKilogramPerHour ||
         code == unit::kKilogramPerMinute || code == unit::kTonnePerHour ||
         code == unit::kPoundPerHour;
}

std::optional<FlowValues> FlowAtVelocity(float v, float rho1, float rho2, const FlowInputs& in,
                                         float pf) {
  // A drop-down list without a selection reports position -1.
  if (in.list_position < 0 || in.list_position >= kGasCorrectionCount) return std::nullopt;
  const bool second = in.device_type == device::kDeviceTypeSecond;

  float k;
  if (second) {
    // When cal_pressure equals p_ref_hpa and cal_temperature equals t_ref_kelvin, k is 1 and the
    // velocity passes through unchanged.
    k = in.cal_pressure * in.t_ref_kelvin / (in.p_ref_hpa * in.cal_temperature);
  } else {
    const auto& correction = in.device_type == device::kDeviceTypeMain ? kGasCorrectionMainModel
                                                                       : kGasCorrectionOtherModels;
    k = in.cal_pressure * in.t_ref_kelvin * in.cal_gas_constant /
        (in.cal_temperature * in.gas_constant * in.p_ref_hpa) * correction[in.list_position];
  }

  FlowValues f;
  f.v_standard = k * v;
  // mm2 times m/s times 0.0036 gives m3/h; for example k 1, v 10, area 1000 and profile factor 1
  // give 36 m3/h.
  f.standard = f.v_standard * in.area_mm2 * kAreaVelocityToCubicMetresPerHour * pf;
  // Mass units are converted here by their time base only; the density follows below.
  f.standard = static_cast<float>(f.standard * FlowUnitFactor(in.flow_unit_code, 1.0));

  const float tp_kelvin = in.process_t_celsius + kCelsiusToKelvin;
  const float pp = in.process_p_bar;
  // p_ref_hpa / 1000 turns hPa into bar to match pp; at t_ref_kelvin and a pp of p_ref_hpa / 1000,
  // actual equals standard.
  f.actual = f.standard * tp_kelvin * in.p_ref_hpa / 1000.0f / in.t_ref_kelvin / pp;
  f.v_actual = f.v_standard * tp_kelvin * in.p_ref_hpa / 1000.0f / in.t_ref_kelvin / pp;

  const float w = PartialVapourPressure(in.process_t_celsius, in.process_rh);
  f.dry = (pp - w) * f.standard / pp;
  f.v_dry = (pp - w) * f.v_standard / pp;

  const float pin = in.inlet_p_bar;
  const float win = PartialVapourPressure(in.inlet_t_celsius, in.inlet_rh);
  const float tin_kelvin = in.inlet_t_celsius + kCelsiusToKelvin;
  // Swaps the process dry-pressure share for the inlet one; the next two lines then refer the flow
  // to inlet temperature and pressure.
  f.free_air = (pp - w) * f.standard / (pin - win) * pin / pp;
  f.v_free_air = (pp - w) * f.v_standard / (pin - win) * pin / pp;
  f.free_air = f.free_air * tin_kelvin * in.p_ref_hpa / 1000.0f / in.t_ref_kelvin / pin;
  f.v_free_air = f.v_free_air * tin_kelvin * in.p_ref_hpa / 1000.0f / in.t_ref_kelvin / pin;
  const float rho_inlet = (pin - kWaterVapourTerm * win) * kHumidAirDensityConstant / tin_kelvin;

  if (IsMassFlowUnit(in.flow_unit_code)) {
    f.actual = f.actual * rho1;
    // On the second model the standard mass flow is the actual flow times the process density.
    f.standard = second ? f.actual : f.standard * rho1;
    f.dry = f.dry * rho2;
    f.free_air = f.free_air * rho_inlet;
  }
  return f;
}

// At the cut-off's reference of 296.15 K and 7 bar, with gas_constant equal to cal_gas_constant,
// the root is 1 and the result is cut_off itself.
float MinimumVelocityFromCutOff(float cut_off, const FlowInputs& in) {
  constexpr float kCutOffReferenceKelvin = 296.15f;
  constexpr float kCutOffReferenceBar = 7.0f;
  return cut_off *
         std::sqrt(kCutOffReferenceKelvin / (in.process_t_celsius + kCelsiusToKelvin) *
                   in.process_p_bar / kCutOffReferenceBar * in.gas_constant / in.cal_gas_constant);
}

}  // namespace flow
