#pragma once
// What CommParameter.ini has no room for, kept beside it in a small text file of lines
// "key=value": the device behind each COM name (by its stable name, so that COM1 stays the same
// adapter after replugging) and the last Bluetooth sensor chosen.
//
//   COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3B2C-if00-port0
//   bluetooth.address=0012a1b2c3d4
//   bluetooth.name=LU-Sensor 0815
#include <array>
#include <cstdint>
#include <string>

#include "platform/port_map.h"

namespace connection {

inline constexpr char kConnectionChoicesFile[] = "VelmorConnection.conf";
inline constexpr int kComSlots = 9;

struct ConnectionChoices {
  std::array<std::string, kComSlots> com_device;  // index 0 is COM1; "" none chosen
  uint64_t bluetooth_address = 0;                 // 0: none chosen
  std::string bluetooth_name;
};

// A missing or unreadable file, or anything but a regular file, gives no choices; lines that are
// not understood are skipped.
ConnectionChoices ReadConnectionChoices(const std::string& path);
// Replaces the regular file as a whole (platform::ReplaceRegularFile); false when it was not
// written: a link, FIFO or read-only file in its place, or a failed write.
bool WriteConnectionChoices(const std::string& path, const ConnectionChoices& choices);
// Hands the COM assignments to the port map.
void ApplyPortAssignments(const ConnectionChoices& choices, platform::PortMap& map);

}  // namespace connection
