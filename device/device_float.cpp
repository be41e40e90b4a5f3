/*
 * Converts between IEEE-754 bit patterns and the sensor's byte order by shifting bits; the float
 * versions only bit_cast to the bit functions.
 */
#include "device/device_float.h"

#include <bit>
#include <cstring>

namespace device {

DeviceFloatBytes PackDeviceFloatBits(uint32_t w) {
  const uint8_t sign = static_cast<uint8_t>(w >> 31);
  const uint8_t exponent = static_cast<uint8_t>(w >> 23);
  // The uint8_t cast drops the sign from w >> 23, leaving the exponent; 1.0f (0x3F800000) packs to
  // 7F 00 00 00.
  return {exponent, static_cast<uint8_t>((sign << 7) | ((w >> 16) & 0x7F)),
          static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
}

uint32_t UnpackDeviceFloatBits(const uint8_t* b) {
  // The sign and the exponent's upper seven bits rebuild the top byte; the exponent's lowest bit
  // returns to bit 7 of the second byte.
  const uint32_t top = (b[0] >> 1) | (b[1] & 0x80);
  const uint32_t second = (b[1] & 0x7F) | ((b[0] & 0x01) << 7);
  return (top << 24) | (second << 16) | (uint32_t{b[2]} << 8) | b[3];
}

DeviceFloatBytes PackDeviceFloat(float value) {
  return PackDeviceFloatBits(std::bit_cast<uint32_t>(value));
}

float UnpackDeviceFloat(const uint8_t* bytes) {
  return std::bit_cast<float>(UnpackDeviceFloatBits(bytes));
}

}  // namespace device
