#pragma once
// The sensor models the program supports, as one integer per process.

namespace device {

inline constexpr int kDeviceTypeNone = 0;
// Main model: family 'L', model 'U', firmware above 5.9; every sensor reached over HART.
inline constexpr int kDeviceTypeMain = 4;
// Second model: family 'L', model 'Q'.
inline constexpr int kDeviceTypeSecond = 5;
// Third model with the structured command set: family 'L', model 'K'.
inline constexpr int kDeviceTypeStructured = 6;

inline bool IsKnownDeviceType(int type) {
  return type == kDeviceTypeMain || type == kDeviceTypeSecond || type == kDeviceTypeStructured;
}

}  // namespace device
