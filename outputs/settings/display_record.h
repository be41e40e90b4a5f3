#pragma once
// The main model's local display as a plain record: the flags byte and the contrast. No I/O:
// areas/display_area reads and writes them.
#include <cstdint>

namespace outputs {

// The display flags byte (register bank 8 address 1); other bits are written as 0 by the dialog.
inline constexpr uint8_t kDisplayUpsideDown = 0x01;
inline constexpr uint8_t kDisplayTemperaturePageOff = 0x02;
inline constexpr uint8_t kDisplayArrowLeftToRight = 0x04;
inline constexpr int kMinContrast = 10;
inline constexpr int kMaxContrast = 40;

struct DisplayRecord {
  uint8_t flags = 0;
  uint8_t contrast = 0;
};

}  // namespace outputs
