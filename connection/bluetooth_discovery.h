#pragma once
// Finding the Bluetooth sensors the host already knows: name filter, then proof by heartbeat.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "connection/search_progress.h"
#include "device/device_context.h"
#include "platform/sensor_text.h"

namespace connection {

// A device name as the stack reports it, cut to 29 characters and NUL-terminated.
using BtNameEntry = std::array<char, 30>;

struct BluetoothSensor {
  uint64_t address = 0;
  BtNameEntry name{};
};

// Known devices beyond this many make the search fail.
inline constexpr int kMaxBluetoothDevices = 49;
// Only names that begin with this are sensors of the family.
inline constexpr char kSensorNamePrefix[] = "LU";

BtNameEntry MakeNameEntry(const std::string& name);
// The name's bytes as the stack reported them, up to the first zero.
std::string NameEntryBytes(const BtNameEntry& entry);
// The name as text, by the rule for sensor texts: the module's name carries the device name's
// bytes in the sensor's code page.
std::string NameEntryText(const BtNameEntry& entry,
                          const std::string& code_page = platform::kDefaultCodePage);
// What the lists and the banner show of a name: the 16 bytes after the first 14, as text.
std::string NameEntryShortText(const BtNameEntry& entry,
                               const std::string& code_page = platform::kDefaultCodePage);

// Fills `found` with the sensors that answered a heartbeat; true when there is at least one.
// Failures show their own message; the caller shows the "nothing found" message after it.
// `progress` hears of each device of the family before it is tried ("device n of m"); once it
// says stop, no further device is tried and what was found is kept. The window stays live
// throughout (connects, pauses and replies all wait through the message pump).
bool DiscoverBluetoothSensors(device::DeviceContext& ctx, std::vector<BluetoothSensor>& found,
                              const SearchProgress& progress = {});

}  // namespace connection
