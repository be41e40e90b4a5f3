#pragma once
// The flow through the pipe at a given sensor velocity, in its four forms: standard, actual,
// dry and free air delivery. Single precision, as the sensor's values are.
#include <array>
#include <cstdint>
#include <optional>

namespace flow {

inline constexpr float kPi = 3.14156f;  // the value the sensors are set up with
inline constexpr float kAreaVelocityToCubicMetresPerHour = 0.0036f;  // mm2 * m/s -> m3/h

// The conditions of one flow computation, as the flow settings hold them.
struct FlowInputs {
  int device_type = 0;
  int list_position = 0;  // selected entry of the gas drop-down list
  int flow_unit_code = 0;
  float area_mm2 = 0.0f;
  float diameter_mm = 0.0f;
  float gas_constant = 0.0f;      // R
  float t_ref_kelvin = 0.0f;      // Tref
  float p_ref_hpa = 0.0f;         // pref
  float cal_gas_constant = 0.0f;  // cR
  float cal_temperature = 0.0f;   // cT
  float cal_pressure = 0.0f;      // cp
  float process_rh = 0.0f;        // RHp, fraction
  float process_t_celsius = 0.0f;
  float process_p_bar = 0.0f;  // absolute: gauge plus inlet
  float inlet_rh = 0.0f;       // RHin, fraction
  float inlet_t_celsius = 0.0f;
  float inlet_p_bar = 0.0f;
};

struct FlowValues {
  float standard = 0.0f;  // Qs, in the flow unit
  float actual = 0.0f;    // Qa
  float dry = 0.0f;       // Qd
  float free_air = 0.0f;  // Qf
  float v_standard = 0.0f;
  float v_actual = 0.0f;
  float v_dry = 0.0f;
  float v_free_air = 0.0f;
};

// The cross-section of a round pipe of inner diameter d (mm2), and back.
float PipeAreaFromDiameter(float diameter_mm);
float PipeDiameterFromArea(float area_mm2);

// Per-gas correction of the sensor's velocity, by position in the gas drop-down list.
inline constexpr int kGasCorrectionCount = 14;
extern const std::array<float, kGasCorrectionCount> kGasCorrectionMainModel;
extern const std::array<float, kGasCorrectionCount> kGasCorrectionOtherModels;

// Mass flow codes: the flow is multiplied by a density.
bool IsMassFlowUnit(int code);

// The flow at sensor velocity v. rho_process and rho_reference are the process and reference
// densities (kg/m3), used by the mass flow units. No result for a list position outside the list.
std::optional<FlowValues> FlowAtVelocity(float v, float rho_process, float rho_reference,
                                         const FlowInputs& in, float profile_factor);

// The second model's lowest measurable velocity, from its cut-off at the cut-off's reference
// conditions (23 C, 7 bar) and the calibration gas.
float MinimumVelocityFromCutOff(float cut_off, const FlowInputs& in);

}  // namespace flow
