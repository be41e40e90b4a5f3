#pragma once
// The sensor's own 4-byte floating-point format: the IEEE-754 exponent byte first, the sign in
// bit 7 of the second byte, then the mantissa most significant byte first. The conversions move
// bits only, so every 32-bit pattern (infinities, NaNs, denormals) survives a round trip.
#include <array>
#include <cstdint>

namespace device {

using DeviceFloatBytes = std::array<uint8_t, 4>;

DeviceFloatBytes PackDeviceFloat(float value);
float UnpackDeviceFloat(const uint8_t* bytes);

// The same on raw IEEE-754 bit patterns, for callers that must keep NaN payloads exactly.
DeviceFloatBytes PackDeviceFloatBits(uint32_t ieee_bits);
uint32_t UnpackDeviceFloatBits(const uint8_t* bytes);

// Little-endian helpers for the integers and IEEE singles inside frames and memories.
uint16_t ReadU16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);
float ReadFloatLE(const uint8_t* p);
double ReadDoubleLE(const uint8_t* p);
void WriteU16(uint8_t* p, uint16_t v);
void WriteU32(uint8_t* p, uint32_t v);
void WriteFloatLE(uint8_t* p, float v);

}  // namespace device
