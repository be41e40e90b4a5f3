/*
 * Holds the arithmetic behind the analog outputs record, with no device access. It fits an output
 * stage's gain and offset to two calibration points, finds a byte's first set bit, and works out
 * the flow at a velocity in the unit the flow settings flag.
 */
#include "outputs/settings/analog_outputs_record.h"

#include <cmath>

#include "flow/flow_at_velocity.h"
#include "flow/profile_factor.h"
#include "units/unit_catalogue.h"

namespace outputs {

namespace {

// Unit-flag conversions of a flow in m3/h into the flow unit the sensor shows.
constexpr float kToCubicMetrePerMinute = 0.01666f;
constexpr float kToLitrePerSecond = 0.27777f;
constexpr float kToLitrePerMinute = 16.666f;
constexpr float kToCubicFeetPerMinute = 0.5885f;

// A converter code: truncated toward zero and kept to its low 16 bits. False for a value no
// 32-bit converter word can hold.
bool ConverterCode(float value, uint16_t& code) {
  // Non-finite or out-of-int32 values are refused before the casts. 70000.7 truncates to 70000 and
  // keeps its low 16 bits, 4464; -1.5 becomes -1, stored as 65535.
  if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) return false;
  code = static_cast<uint16_t>(static_cast<int32_t>(value));
  return true;
}

}  // namespace

bool ComputeOutputStage(float lo, float hi, float i1, float i2, float d1, float d2,
                        OutputStage& out) {
  // x(I) = lo + (I - 4) * (hi - lo) / 16, in the form the sensor's firmware uses.
  const float e = (lo - hi) * -0.0625f;
  const float x1 = e * i1 + (lo - 4.0f * e);
  const float x2 = e * i2 + (lo - 4.0f * e);
  const float span = x1 - x2;
  if (!std::isfinite(span) || span == 0.0f) return false;
  // Example: lo 0 and hi 16 give e 1, so x(I) = I - 4. Currents 4 and 20 give x1 0 and x2 16. D1
  // 1000 and D2 5000 then give gain 250, offset 1000, and codes 1000 and 5000.
  const float gain = (d1 - d2) / span;
  const float offset = d1 - x1 * gain;
  if (!std::isfinite(gain) || !std::isfinite(offset)) return false;
  OutputStage stage;
  stage.gain = gain;
  stage.offset = offset;
  if (!ConverterCode(gain * lo + offset, stage.code_4ma)) return false;
  if (!ConverterCode(gain * hi + offset, stage.code_20ma)) return false;
  // out is assigned only after every check passes, so a false return leaves it untouched.
  out = stage;
  return true;
}

// FirstSetBit(0x06, 3) is 1.
int FirstSetBit(uint8_t byte, int count) {
  for (int bit = 0; bit < count; ++bit) {
    if (byte & (1u << bit)) return bit;
  }
  return -1;
}

float MaximumFlowInFlowUnit(const flow::FlowSettingsRecord& r, float maximum_velocity,
                            int device_type) {
  const float area = r.pipe_area;
  const float diameter = flow::PipeDiameterFromArea(area);
  const float q = maximum_velocity * area * flow::ProfileFactor(diameter, device_type) * 3600.0f *
                  (r.cal_pressure / r.reference_pressure) *
                  (r.reference_temperature / r.cal_temperature) *
                  (r.cal_gas_constant / r.gas_constant) / 1000000.0f;
  const float rho = r.reference_pressure * 100.0f / r.reference_temperature / r.gas_constant;
  namespace fa = flow::flags_a;
  namespace fb = flow::flags_b;
  const uint8_t a = r.unit_flags_a;
  const uint8_t b = r.unit_flags_b;
  // The flags are tested in this order and the first set one wins, so any flags_a unit beats
  // flags_b. With none set, q stays in m3/h.
  if (a & fa::kCubicMetrePerMinute) return q * kToCubicMetrePerMinute;
  if (a & fa::kLitrePerSecond) return q * kToLitrePerSecond;
  if (a & fa::kLitrePerMinute) return q * kToLitrePerMinute;
  if (a & fa::kKilogramPerSecond) return q * rho / 3600.0f;
  if (a & fa::kImperial) return q * kToCubicFeetPerMinute;
  if (a & fa::kTonnePerHour) {
    return q * static_cast<float>(flow::FlowUnitFactor(flow::unit::kTonnePerHour, rho));
  }
  if (b & fb::kKilogramPerMinute) return q * rho / 60.0f;
  if (b & fb::kKilogramPerHour) return q * rho;
  if (b & fb::kPoundPerHour) {
    return q * static_cast<float>(flow::FlowUnitFactor(flow::unit::kPoundPerHour, rho));
  }
  return q;
}

}  // namespace outputs
