#pragma once
// Where one request ends in a byte stream (service kit, Bluetooth), read from its first bytes,
// as the sensor's firmware does: every command has a fixed length or carries its length.
#include <cstdint>

namespace sim {

// The total length of the request that starts at buf[0] once it is known from the `have` bytes
// there; 0 when more bytes are needed to tell; -1 when buf[0] starts no request (the sensor
// drops that byte and looks at the next).
int RequestLength(const uint8_t* buf, int have);

}  // namespace sim
