#include "sim/commands/request_framing.h"

#include "device/service_frames.h"
#include "device/structured_frames.h"

namespace sim {

namespace {

// The length byte at `at` decides; -1 when it names a request longer than any frame.
int CountedLength(const uint8_t* buf, int have, int at, int fixed) {
  if (have <= at) return 0;
  const int total = fixed + buf[at];
  return total > device::kFrameBufferSize ? -1 : total;
}

}  // namespace

int RequestLength(const uint8_t* buf, int have) {
  if (have <= 0) return 0;
  switch (buf[0]) {
    case device::kCmdIdentify:
      return 1;
    case device::kCmdReadParameters:
    case device::kCmdReadFloatMemory:
    case device::kCmdEnterUpdateMode:
    case device::kCmdLeaveUpdateMode:
      return 3;
    case device::kCmdWriteParameters:
    case device::kCmdWriteFloatMemory:
      return CountedLength(buf, have, 1, 3);
    case device::kCmdReadChannelQuick:
      return 2;
    case device::kCmdRead:
      return 6;
    case device::kCmdWrite:
      if (have < 2) return 0;
      if (buf[1] == device::kWriteHeartbeat) return 14;
      // Register writes and the Bluetooth-module texts count their data in byte 4.
      return CountedLength(buf, have, 4, 6);
    case device::kCmdSetStandardCounter:
      return 5;
    case device::kCmdForward: {
      // 0x56 and an envelope whose length byte follows its unit address.
      if (have < 3) return 0;
      if (buf[2] < device::kEnvelopeOverhead) return -1;
      return 1 + buf[2];
    }
    case device::kForwardUnitAddress: {
      // A structured envelope on its own (the third model, or a zero-flow start).
      if (have < 2) return 0;
      if (buf[1] < device::kEnvelopeOverhead) return -1;
      return buf[1];
    }
    default:
      return -1;
  }
}

}  // namespace sim
