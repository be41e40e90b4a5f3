/*
 * Derives the largest and smallest flow the sensor can measure and formats both with the flow
 * unit's decimals. The second model chooses a process density by gas list position: steam, humid
 * air or ideal gas. It computes full flows at the maximum velocity and at the cut-off's minimum
 * velocity, and the flow type picks which form counts. Other models take the standard flow at
 * maximum velocity and scale the minimum linearly. A failed step or a non-finite limit returns a
 * no-result status with both limits at -1.
 */
#include "flow/flow_limits.h"

#include <cmath>
#include <cstdio>

#include "device/device_type.h"
#include "flow/gas_density.h"
#include "flow/profile_factor.h"
#include "flow/steam.h"
#include "units/unit_catalogue.h"

namespace flow {

// Bits are tested from 0x04 upward, so 0x24 gives kFlow; the steam bit and the other-function bits
// are ignored, and 0x80 alone gives kNone.
FlowType FlowTypeFromByte(uint8_t b) {
  if (b & flow_type_bits::kFlow) return FlowType::kFlow;
  if (b & flow_type_bits::kDryAirFlow) return FlowType::kDryAirFlow;
  if (b & flow_type_bits::kFreeAirDelivery) return FlowType::kFreeAirDelivery;
  if (b & flow_type_bits::kActualFlow) return FlowType::kActualFlow;
  return FlowType::kNone;
}

int FlowLimitDecimals(int code) {
  if (code == unit::kKilogramPerSecond || code == unit::kTonnePerHour) return 3;
  if (code == unit::kKilogramPerMinute) return 2;
  return 1;
}

std::string FormatFlowLimit(double value, int decimals) {
  char text[64];
  // printf rounding: 12.3456 with 3 decimals gives "12.346".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

namespace {

// kFlow and kNone both fall through to the standard flow.
float ChooseByFlowType(const FlowValues& f, FlowType type) {
  switch (type) {
    case FlowType::kDryAirFlow:
      return f.dry;
    case FlowType::kFreeAirDelivery:
      return f.free_air;
    case FlowType::kActualFlow:
      return f.actual;
    case FlowType::kFlow:
    case FlowType::kNone:
      break;
  }
  return f.standard;
}

FlowLimits NoResult() {
  FlowLimits r;
  r.status = FlowLimitStatus::kNoResult;
  return r;
}

}  // namespace

FlowLimits ComputeFlowLimits(const FlowInputs& in, FlowType flow_type, float maximum_velocity,
                             float cut_off) {
  double maximum;
  double minimum;
  if (in.device_type == device::kDeviceTypeSecond) {
    float rho1;
    float rho2 = 0.0f;  // only humid air has a reference density of its own
    if (in.list_position == kSteamListPosition) {
      const SteamDensityResult steam = SteamDensity(in.process_p_bar, in.process_t_celsius);
      // On failure the limits stay at -1 and the texts stay empty; only the status text is set.
      if (!steam.fulfilled) {
        FlowLimits r;
        r.status = FlowLimitStatus::kSteamConditionNotFulfilled;
        r.status_text = kSteamConditionMessage;
        return r;
      }
      rho1 = steam.density;
    } else if (in.list_position == kAirListPosition) {
      rho1 = HumidAirDensity(in.process_p_bar, in.process_t_celsius, in.process_rh);
      rho2 = ReferenceDensity(in.p_ref_hpa, in.t_ref_kelvin, in.gas_constant);
    } else {
      rho1 = IdealGasDensity(in.process_p_bar, in.process_t_celsius, in.gas_constant);
    }
    const float pf = ProfileFactor(in.diameter_mm, in.device_type);
    const auto max_flow = FlowAtVelocity(maximum_velocity, rho1, rho2, in, pf);
    const auto min_flow =
        FlowAtVelocity(MinimumVelocityFromCutOff(cut_off, in), rho1, rho2, in, pf);
    if (!max_flow || !min_flow) return NoResult();
    maximum = ChooseByFlowType(*max_flow, flow_type);
    minimum = ChooseByFlowType(*min_flow, flow_type);
  } else {
    // Other models receive the reference density as the first density and 1.0 as the second.
    const float rho1 = ReferenceDensity(in.p_ref_hpa, in.t_ref_kelvin, in.gas_constant);
    const float pf = ProfileFactor(in.diameter_mm, in.device_type);
    const auto max_flow = FlowAtVelocity(maximum_velocity, rho1, 1.0f, in, pf);
    if (!max_flow) return NoResult();
    maximum = max_flow->standard;
    // Flow is proportional to velocity here, so a maximum of 360 at 30 m/s gives a minimum of 360
    // * 0.3 / 30 = 3.6.
    minimum = maximum * kMinimumVelocityOtherModels / maximum_velocity;
  }
  // A NaN or infinite limit would reach the sensor's registers and the analog output scaling.
  if (!std::isfinite(maximum) || !std::isfinite(minimum)) return NoResult();

  FlowLimits r;
  r.status = FlowLimitStatus::kOk;
  r.maximum = maximum;
  r.minimum = minimum;
  r.decimals = FlowLimitDecimals(in.flow_unit_code);
  r.maximum_text = FormatFlowLimit(maximum, r.decimals);
  r.minimum_text = FormatFlowLimit(minimum, r.decimals);
  return r;
}

}  // namespace flow
