#pragma once
// Which sensor model is on the line, from its identification text or its HART identity.
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"

namespace device {

// The device type an identification record (ack, family, model, "d.d", zero) names; 0 when the
// sensor is not supported.
int DeviceTypeFromIdentification(const uint8_t id[7]);
// 10 x major + minor from the version digits of an identification record: "6.0" gives 60.
int FirmwareVersionNumber(const uint8_t id[7]);

// Identifies the sensor and stores its type in the context (0 when it fails or is not
// supported, with a message). The exchange's code; 0 also for an unsupported sensor.
Result DetectDeviceType(DeviceContext& ctx);
// HART: the device-type byte of the sensor's HART identity; 0 means the main model. False when
// the byte names another device; the stored type is then left as it was.
bool SetHartDeviceType(DeviceContext& ctx, uint8_t hart_device_type);
// A fresh identification; on success `version` gets 10 x major + minor.
Result ReadFirmwareVersion(DeviceContext& ctx, int& version);
inline int GetDeviceType(const DeviceContext& ctx) {
  return ctx.device_type;
}

}  // namespace device
