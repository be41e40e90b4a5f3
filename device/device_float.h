#pragma once
// The sensor's own 4-byte floating-point format: the IEEE-754 exponent byte first, the sign in
// bit 7 of the second byte, then the mantissa most significant byte first. The conversions move
// bits only, so every 32-bit pattern (infinities, NaNs, denormals) survives a round trip.
#include <array>
#include <cstdint>

#include "bytes/little_endian.h"

namespace device {

using DeviceFloatBytes = std::array<uint8_t, 4>;

DeviceFloatBytes PackDeviceFloat(float value);
float UnpackDeviceFloat(const uint8_t* bytes);

// The same on raw IEEE-754 bit patterns, for callers that must keep NaN payloads exactly.
DeviceFloatBytes PackDeviceFloatBits(uint32_t ieee_bits);
uint32_t UnpackDeviceFloatBits(const uint8_t* bytes);

// The little-endian helpers, where the device layer's callers have always found them.
using bytes::ReadDoubleLE;
using bytes::ReadFloatLE;
using bytes::ReadU16;
using bytes::ReadU32;
using bytes::WriteFloatLE;
using bytes::WriteU16;
using bytes::WriteU32;

}  // namespace device
