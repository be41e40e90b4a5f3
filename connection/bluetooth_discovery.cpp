/*
 * Finds sensors among the devices the Bluetooth stack already knows. It starts the stack, lists
 * the known devices and keeps those whose cut name begins with the two-byte prefix. It tries each
 * of those in order: an RFCOMM socket on channel 1, a settle pause, then a heartbeat over that
 * socket. A device is kept only if the heartbeat returns kOk. The name helpers store a name in a
 * fixed 30-byte entry and read it back as bytes or as text.
 */
#include "connection/bluetooth_discovery.h"

#include <algorithm>
#include <cstring>

#include "device/service_commands.h"

namespace connection {
namespace {

constexpr int kRfcommChannel = 1;
// The sensor's Bluetooth module needs this long after a connect before it answers.
constexpr int kSettleMs = 1300;

}  // namespace

BtNameEntry MakeNameEntry(const std::string& name) {
  BtNameEntry entry{};
  // Copying at most size()-1 bytes keeps the last byte zero from the value-initialised entry: a
  // 40-byte name keeps 29 bytes and entry[29] stays 0.
  size_t n = std::min(name.size(), entry.size() - 1);
  std::memcpy(entry.data(), name.data(), n);
  return entry;
}

std::string NameEntryBytes(const BtNameEntry& entry) {
  // Bounded by the entry size, so an entry without a zero still yields at most 30 bytes.
  return std::string(entry.data(), strnlen(entry.data(), entry.size()));
}

std::string NameEntryText(const BtNameEntry& entry, const std::string& code_page) {
  return platform::SensorText(NameEntryBytes(entry), code_page);
}

std::string NameEntryShortText(const BtNameEntry& entry, const std::string& code_page) {
  const std::string bytes = NameEntryBytes(entry);
  // A 20-byte name gives bytes 14 to 19 (six bytes); 14 bytes or fewer give an empty string.
  return bytes.size() > 14 ? platform::SensorText(bytes.substr(14, 16), code_page) : std::string();
}

bool DiscoverBluetoothSensors(device::DeviceContext& ctx, std::vector<BluetoothSensor>& found,
                              const SearchProgress& progress) {
  transport::Transport& t = ctx.transport;
  platform::BluetoothStack& bt = t.bluetooth;
  if (!bt.Startup()) {
    t.boxes.Show("Unable to initialize Winsock version 2.2");
    bt.Cleanup();
    return false;
  }
  std::vector<platform::BtDevice> known;
  if (!bt.KnownDevices(known)) {
    t.boxes.Show("bluetooth device not found !\ncheck the dongle or bluetooth device");
    bt.Cleanup();
    return false;
  }
  // Exactly 49 known devices still pass; 50 fail.
  if (static_cast<int>(known.size()) > kMaxBluetoothDevices) {
    t.boxes.Show("the existing bluetooth device is over 50 !");
    bt.Cleanup();
    return false;
  }
  found.clear();
  std::vector<const platform::BtDevice*> family;
  for (const platform::BtDevice& device : known) {
    // Only the first two bytes of the cut name are compared, so any longer name with that start
    // matches.
    if (std::strncmp(MakeNameEntry(device.name).data(), kSensorNamePrefix, 2) == 0)
      family.push_back(&device);
  }
  const int total = static_cast<int>(family.size());
  for (int i = 0; i < total; ++i) {
    // Checked before Step, so a stop is never reported as a further device.
    if (progress.Stopped()) break;
    progress.Step(i + 1, total);
    const platform::BtDevice& device = *family[i];
    platform::BtSocket s = bt.CreateSocket();
    if (s == platform::kInvalidBtSocket) continue;
    // Short-circuit order: the pause runs only after a connect succeeds, and the heartbeat only
    // after both.
    if (transport::ConnectBluetoothSocket(t, s, device.address, kRfcommChannel) &&
        transport::PauseKeepingWindow(t, kSettleMs)) {
      transport::SelectBluetooth(t, s);
      if (device::SendHeartbeat(ctx) == device::kOk)
        found.push_back({device.address, MakeNameEntry(device.name)});
    }
    // Closed whether or not the heartbeat answered.
    bt.Close(s);
  }
  return !found.empty();
}

}  // namespace connection
