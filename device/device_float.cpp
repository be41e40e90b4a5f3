#include "device/device_float.h"

#include <bit>
#include <cstring>

namespace device {

DeviceFloatBytes PackDeviceFloatBits(uint32_t w) {
  const uint8_t sign = static_cast<uint8_t>(w >> 31);
  const uint8_t exponent = static_cast<uint8_t>(w >> 23);
  return {exponent, static_cast<uint8_t>((sign << 7) | ((w >> 16) & 0x7F)),
          static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
}

uint32_t UnpackDeviceFloatBits(const uint8_t* b) {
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

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

float ReadFloatLE(const uint8_t* p) {
  return std::bit_cast<float>(ReadU32(p));
}

double ReadDoubleLE(const uint8_t* p) {
  const uint64_t bits = uint64_t{ReadU32(p)} | (uint64_t{ReadU32(p + 4)} << 32);
  return std::bit_cast<double>(bits);
}

void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteFloatLE(uint8_t* p, float v) {
  WriteU32(p, std::bit_cast<uint32_t>(v));
}

}  // namespace device
