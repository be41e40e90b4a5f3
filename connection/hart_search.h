#pragma once
// Finding the sensors with a HART module on a HART line, polling address by polling address.
#include <cstdint>
#include <vector>

#include "connection/search_progress.h"
#include "device/device_context.h"

namespace connection {

inline constexpr int kMaxHartPollingAddress = 15;

// Command 0 as the search asks it is the transport's.
using transport::ReadHartIdentityExact;

inline constexpr int kHartPollingAddresses = kMaxHartPollingAddress + 1;

// A sensor the search found: its polling address and the long address its command 0 gave.
struct HartSensor {
  uint8_t polling_address = 0;
  uint8_t long_address[5] = {};
};

// Asks polling addresses 0 to 15 on COM(port_index + 1) and keeps those that carry a HART module.
// True when at least one was found. Leaves the port closed and the transport in HART mode.
// `progress` hears of each address before it is asked ("address n of 16"); once it says stop,
// no further address is asked and what was found is kept.
bool SearchHartSensors(device::DeviceContext& ctx, int port_index, int preambles,
                       std::vector<HartSensor>& found, const SearchProgress& progress = {});

}  // namespace connection
