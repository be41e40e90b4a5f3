#pragma once
// Finding the sensors with a HART module on a HART line, polling address by polling address.
#include <cstdint>
#include <vector>

#include "device/device_context.h"

namespace connection {

inline constexpr uint16_t kHartModuleId = 0x8003;
inline constexpr int kMaxHartPollingAddress = 15;

// Command 0 as the search asks it is the transport's.
using transport::ReadHartIdentityExact;

// Asks polling addresses 0 to 15 on COM(port_index + 1) and keeps those that carry a HART module.
// True when at least one was found. Leaves the port closed and the transport in HART mode.
bool SearchHartSensors(device::DeviceContext& ctx, int port_index, int preambles,
                       std::vector<uint8_t>& found);

}  // namespace connection
