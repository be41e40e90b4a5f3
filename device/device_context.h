#pragma once
// The device state of the whole run: the transport every command goes through, the identified
// device type, the unit selection and the structured context. The application creates one and
// hands it down by reference.
#include <cstdint>
#include <string>

#include "device/device_type.h"
#include "platform/sensor_text.h"
#include "transport/transport.h"

namespace device {

// Unit catalogue codes of the values the main window shows, as the sensor last reported them.
struct UnitSelection {
  int flow = 0;
  int velocity = 0;
  int consumption = 0;
};

struct StructuredContext {
  // First byte of every envelope: 1, or the Modbus slave address on the Modbus channel.
  uint8_t unit_address = 0x01;
  // The code of the most recent refusal; kept for diagnosis, never shown.
  uint32_t last_error = 0;
};

struct DeviceContext {
  explicit DeviceContext(transport::Transport& t) : transport(t) {}
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  transport::Transport& transport;
  int device_type = kDeviceTypeNone;
  UnitSelection units;
  StructuredContext structured;
  // The code page the sensor's texts are read in where they are not UTF-8, and typed names are
  // written in (platform/sensor_text.h).
  std::string code_page = platform::kDefaultCodePage;
};

// Lets the transport forget the device type when the service kit switches to its line 2.
inline void AttachDeviceTypeReset(DeviceContext& ctx) {
  ctx.transport.on_device_type_reset = [&ctx] { ctx.device_type = kDeviceTypeNone; };
}

}  // namespace device
