#pragma once
// The sensor identity of settings files and the service history, from the device information
// read at connect; the name read in `code_page` where it is not UTF-8.
#include <string>

#include "device/device_info.h"
#include "device/device_name.h"
#include "history/sensor_identity.h"

namespace configuration {

inline history::SensorIdentity SensorIdentityOf(const device::DeviceInfo& info, int device_type,
                                                const std::string& code_page) {
  history::SensorIdentity id;
  id.device_type = device_type;
  id.serial_number = info.serial_number;
  id.device_name_bytes = device::DeviceNameBytes(info.device_name);
  id.device_name = device::DeviceNameText(info.device_name, code_page);
  id.firmware_version = info.firmware_version;
  id.main_hardware_version = info.main_hardware_version;
  id.option_identifier = info.option_identifier;
  id.option_software_version = info.option_software_version;
  id.option_hardware_version = info.option_hardware_version;
  return id;
}

}  // namespace configuration
