/*
 * Converts the sensor's 16-byte name field into its bytes up to the first zero, or none when
 * erased, then into UTF-8 text.
 */
#include "device/device_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sensor_text.h"

namespace device {

std::string DeviceNameBytes(const char name[kDeviceNameSize]) {
  if (std::all_of(name, name + 4, [](char c) { return static_cast<uint8_t>(c) == 0xFF; }))
    return {};
  // When no zero byte exists, strnlen stops at 16 and all sixteen bytes are kept.
  return std::string(name, strnlen(name, kDeviceNameSize));
}

std::string DeviceNameText(const char name[kDeviceNameSize], const std::string& code_page) {
  return platform::SensorText(DeviceNameBytes(name), code_page);
}

}  // namespace device
