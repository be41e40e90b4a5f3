#pragma once
// Whether a failed command was refused by the sensor (it answered, and said no) rather than lost
// (no answer, a broken line): the structured command set has a refusal code of its own.
#include "device/device_type.h"
#include "device/result_codes.h"

namespace device {

inline bool IsRefusal(Result result, int device_type) {
  if (device_type == kDeviceTypeStructured) return result == kStructuredRefused;
  return result == kRefused || result == kForwardRefused;
}

}  // namespace device
