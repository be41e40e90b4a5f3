/*
 * Converts between hex text such as "4A 03 00" and byte vectors, so test tables can state frames
 * as readable strings in both directions.
 */
#pragma once
// Hex strings for frame tables in tests: "4A 03 00" <-> bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace device::testing {

inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // Non-hex characters are skipped, so separators do not matter; an odd last digit is dropped.
    if (v < 0) continue;
    value = value * 16 + v;
    if (++digits == 2) {
      out.push_back(static_cast<uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::string ToHex(const uint8_t* bytes, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    // Every byte but the first gets a leading space; " XX" plus the terminator fits in four chars.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

inline std::string ToHex(const std::vector<uint8_t>& v) {
  return ToHex(v.data(), static_cast<int>(v.size()));
}

}  // namespace device::testing
