#pragma once
// Whether a failed command was refused by the sensor (it answered, and said no) rather than lost
// (no answer, a broken line). Each refusal has a code of its own, whatever the device type.
#include "device/result_codes.h"

namespace device {

constexpr bool IsRefusal(Result result) {
  return result == kRefused || result == kForwardRefused || result == kStructuredRefused;
}

}  // namespace device
