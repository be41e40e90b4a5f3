#pragma once
// The main model's local display as a settings area: the flags byte and the contrast, with the
// display dialog's read and write sequences.
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "transport/transport.h"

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

// Only the main model has a display the program sets.
bool HasDisplay(int device_type);

// On Bluetooth a heartbeat goes first; elsewhere what is waiting on the line is dropped. 0 or the
// first failure's code.
device::Result ReadDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                               DisplayRecord& record);

// Heartbeat (Bluetooth), update mode, the two cells, display unit refresh, leaving update mode;
// every step tried even after one has failed.
device::WriteReport WriteDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                                     const DisplayRecord& record);

}  // namespace outputs
