#pragma once
// Little-endian integers and IEEE singles and doubles inside frames, memories and files: the one
// place where bytes are put together and taken apart. Every bit pattern survives a round trip.
#include <bit>
#include <cstdint>

namespace bytes {

inline uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline float ReadFloatLE(const uint8_t* p) {
  return std::bit_cast<float>(ReadU32(p));
}

inline double ReadDoubleLE(const uint8_t* p) {
  const uint64_t bits = uint64_t{ReadU32(p)} | (uint64_t{ReadU32(p + 4)} << 32);
  return std::bit_cast<double>(bits);
}

inline void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void WriteFloatLE(uint8_t* p, float v) {
  WriteU32(p, std::bit_cast<uint32_t>(v));
}

}  // namespace bytes
