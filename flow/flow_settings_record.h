#pragma once
// The sensor's flow settings as the flow settings dialog holds them while it is open.
#include <cstdint>

namespace flow {

struct FlowSettingsRecord {
  float gas_correction = 1.0f;     // flow correction to reference conditions and gas
  float flow_per_velocity = 0.0f;  // m3/h per m/s
  uint8_t unit_flags_a = 0;
  float pressure_gain = 1.0f;    // main model's pressure compensation
  float pressure_offset = 0.0f;  // main model's pressure compensation
  uint8_t filter_grade = 0;      // bits 0-6 grade; bit 7 set: the sensor measures volume flow
  float mass_factor = 0.0f;      // kg per unit of time for 1 m3/h at reference conditions
  uint8_t unit_flags_b = 0;
  float reference_temperature = 273.15f;  // K
  float gas_constant = 287.0f;            // J/(kg K)
  float reference_pressure = 1013.25f;    // hPa
  float pipe_area = 0.0f;                 // mm2
  float cal_temperature = 0.0f;           // K
  float cal_gas_constant = 0.0f;
  float cal_gas_constant2 = 0.0f;  // structured model only
  float cal_pressure = 0.0f;
  float profile_factor = 0.0f;
  float over_pressure = 0.0f;  // hPa
  float temperature_coefficient = 0.0f;
  float user_offset = 0.0f;
  float user_slope = 0.0f;
  float gas_factor = 1.0f;  // not stored in the sensor
  float maximum_flow = 0.0f;
  float minimum_flow = 0.0f;
  uint8_t velocity_unit_code = 0;
  uint8_t flow_unit_code = 0;
  uint8_t consumption_unit_code = 0;
  uint8_t gas_index = 0;
  uint8_t cal_gas_index = 0;
  uint8_t cal_gas_index2 = 0;
  float pipe_diameter = 0.0f;  // mm, derived from pipe_area
};

}  // namespace flow
