#pragma once
// Finding the sensors with a HART module on a HART line, polling address by polling address.
#include <cstdint>
#include <vector>

#include "device/device_context.h"

namespace connection {

inline constexpr uint16_t kHartModuleId = 0x8003;
inline constexpr int kMaxHartPollingAddress = 15;

// Command 0 by polling address with exactly 12 data bytes: 0 and the data; otherwise the short
// reply's result (a count other than 12, or a negative code). No message, no preamble check
// beyond what fits the frame.
int ReadHartIdentityExact(transport::Transport& t, int polling_address, int preambles,
                          uint8_t out[12]);

// Asks polling addresses 0 to 15 on COM(port_index + 1) and keeps those that carry a HART module.
// True when at least one was found. Leaves the port closed and the transport in HART mode.
bool SearchHartSensors(device::DeviceContext& ctx, int port_index, int preambles,
                       std::vector<uint8_t>& found);

}  // namespace connection
