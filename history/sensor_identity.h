#pragma once
// Who a sensor is, as settings files and the service history name it: plain data, filled from the
// device information record read at connect.
#include <cstdint>
#include <string>

namespace history {

struct SensorIdentity {
  int device_type = 0;  // 4 main model, 5 second model, 6 structured model
  int32_t serial_number = 0;
  std::string device_name;        // as text (UTF-8), read by the rule for sensor texts
  std::string device_name_bytes;  // the name's bytes as the sensor holds them, zeros dropped
  int32_t firmware_version = 0;   // 10 x major + minor
  int main_hardware_version = 0;
  uint16_t option_identifier = 0;   // the option module; 0 without one
  int option_software_version = 0;  // tenths
  int option_hardware_version = 0;
};

}  // namespace history
