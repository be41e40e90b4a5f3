#pragma once
// The device information record read once per connection.
#include <cstdint>
#include <functional>

#include "device/device_context.h"
#include "device/measured_values.h"
#include "device/result_codes.h"
#include "transport/transport.h"

namespace device {

struct DeviceInfo {
  int32_t output_unit = 0;
  int32_t velocity_unit = 0;
  int32_t flow_unit = 0;
  int32_t consumption_unit = 0;
  uint8_t identification[7] = {};  // ack, family, model, "d.d", zero
  int32_t firmware_version = 0;    // 10 x major + minor
  double production_date = 0.0;    // days since 30 December 1899
  int32_t serial_number = 0;
  int32_t item_number = 0;
  uint16_t main_identifier = 0;
  uint16_t option_identifier = 0;
  uint8_t option_software_version = 0;  // tenths
  uint8_t option_hardware_version = 0;
  uint8_t main_hardware_version = 0;
  uint8_t error_code[4] = {};
  uint8_t ex_approval = 0;    // bit 0: approved model
  uint8_t two_direction = 0;  // bit 0: two-direction sensor
  uint32_t operating_hours = 0;
  float max_ambient_temperature = 0.0f;
  float min_ambient_temperature = 0.0f;
  float max_medium_temperature = 0.0f;
  float min_medium_temperature = 0.0f;
  uint32_t hours_since_reset = 0;
  char device_name[16] = {};  // zero-padded, not necessarily terminated
  CounterValue reverse_counter;
  ChannelValue ambient_temperature;  // program channel 8
  ChannelValue medium_temperature;   // program channel 5
  ChannelValue analog_output1;       // program channel 6
  ChannelValue analog_output2;       // program channel 7
  ChannelValue sensor_output;        // program channel 0
  float scale_low = 0.0f;
  float scale_high = 0.0f;
  double last_calibration_date = 0.0;
};

// Reads the record in its fixed order and stops at the first failing step, with that step's
// message; fields of later steps keep their content. `channel` is the channel in use: over HART
// the device name is not read. `progress` (may be empty) runs between the groups of reads, for
// the connect dialog's progress bar.
Result ReadDeviceInfo(DeviceContext& ctx, DeviceInfo& info, transport::CommMode channel,
                      const std::function<void()>& progress = {});

// The reads of ReadDeviceInfo that tell one sensor from another, without messages: serial number,
// module identifiers and device name (the identification that gave the device type gives the
// firmware). The device type must be known. Stops at the first failing read with its code.
Result ReadSensorIdentity(DeviceContext& ctx, DeviceInfo& info, transport::CommMode channel);

}  // namespace device
