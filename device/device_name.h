#pragma once
// The sensor's device name: 16 bytes, zero-padded, in the code page of the PC that wrote it.
#include <string>

namespace device {

inline constexpr size_t kDeviceNameSize = 16;
// The longest name the sensor keeps: its field less the terminating zero.
inline constexpr size_t kDeviceNameMaxBytes = 15;

// The name's bytes: up to its first zero byte; a name whose first four bytes are 0xFF has been
// erased and has none.
std::string DeviceNameBytes(const char name[kDeviceNameSize]);
// The name as text (UTF-8), by the rule for every sensor text (platform/sensor_text.h).
std::string DeviceNameText(const char name[kDeviceNameSize], const std::string& code_page);

}  // namespace device
