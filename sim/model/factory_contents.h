#pragma once
// A sensor as it leaves the factory: memories filled with believable contents for each device
// type, so that every read of the program finds a sensible value.
#include <cstdint>
#include <string>

#include "sim/model/sensor_model.h"

namespace sim {

struct SensorConfig {
  int device_type = 4;               // 4, 5 or 6
  uint32_t serial_number = 0;        // 0: a default of the type (eight digits)
  std::string device_name;           // empty: a default of the type; at most 15 characters kept
  int option_identifier = -1;        // -1: the analog module (0x8000)
  uint8_t modbus_slave = 1;          // Modbus module: slave address
  uint8_t hart_polling_address = 0;  // HART module: polling address
  std::string firmware_version;      // "6.0"; empty: a default of the type
  uint64_t seed = 1;                 // noise of the live values
  ProcessSettings process;
};

// The factory contents for `config`. The identification is "L" + model letter ('U', 'Q', 'K' for
// types 4, 5, 6) + the version; unsupported types are built as type 4.
SensorModel MakeSensor(const SensorConfig& config);

// Days since 30 December 1899 of a calendar date, as the sensor stores its dates.
double DateSerial(int year, int month, int day);

// The HART identity (command-0 data) the sensor keeps in register bank 8 address 120.
void HartIdentity(SensorModel& m, uint8_t out[12]);

}  // namespace sim
